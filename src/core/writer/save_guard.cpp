#include "core/writer/save_guard.h"

#include <string>
#include <vector>

#include "core/model/cindervale.h"
#include "core/reader/opened_image.h"
#include "core/writer/save_image.h"

namespace voluminar {
namespace {

const char* const kSaveElsewhere = " Nothing was saved; save the image under another name.";

const char* ModeName(uint8_t mode) {
  switch (mode) {
    case kModeAudio: return "audio";
    case kModeMode1_2048:
    case kModeMode1_2352: return "mode 1 data";
    default: return "mode 2 data";
  }
}

// The tracks a saved image leaves out, as "track 2 (audio), track 3 (audio)"; "" when none.
// The list holds a closing entry of session 0 for images without a cue sheet.
std::string OtherTracks(const TCindervale& project) {
  std::string text;
  for (std::size_t i = 0; i < project.FTracks.size(); ++i) {
    const TMyTrack& track = *project.FTracks[i];
    if (track.Session == 0 || static_cast<int32_t>(i) == project.FDataTrack) continue;
    if (!text.empty()) text += ", ";
    text += "track " + std::to_string(i + 1) + " (" + ModeName(track.Mode) + ")";
  }
  return text;
}

// What the save copies comes from the file as it was opened; writing that over another file
// put at its name since would replace that file with the old image.
bool OpenedFileStillThere(const OpenedImage& opened, Interaction& interaction) {
  if (opened.StillAt(opened.Path())) return true;
  interaction.Error("The image \"" + opened.Path() +
                    "\" changed on disk since it was opened: it was replaced or removed." + kSaveElsewhere);
  return false;
}

enum class TreeCopy : bool { Rebuilt, AsItIs };

bool KeepsEverything(TCindervale& project, const SaveTargets& targets, TreeCopy tree) {
  Interaction& interaction = project.UserInteraction();
  const OpenedImage* opened = project.OpenedFile();
  if (!opened) return true;  // a project made from local files loses nothing

  const std::string tracks = OtherTracks(project);
  const bool treeLost = project.FTreeIncomplete && tree == TreeCopy::Rebuilt;
  if (!targets.inPlace) {
    if (!tracks.empty())
      interaction.Warning("The new image holds the data track of \"" + project.FImageFile +
                          "\" only; its other tracks are left out: " + tracks + ".");
    if (treeLost)
      interaction.Warning("Part of the image's tree could not be read, so the new image leaves it out. " +
                          project.FTreeProblem);
    return true;
  }

  if (!OpenedFileStillThere(*opened, interaction)) return false;
  if (!tracks.empty()) {
    interaction.Error("\"" + project.FImageFile + "\" holds tracks besides its data track: " + tracks +
                      ". A saved image holds the data track only, so saving over it would lose them." +
                      kSaveElsewhere);
    return false;
  }
  if (treeLost) {
    interaction.Error("Part of the image's tree could not be read, and saving over the image would lose it for good. " +
                      project.FTreeProblem + kSaveElsewhere);
    return false;
  }
  return true;
}

}  // namespace

bool SaveKeepsEverything(TCindervale& project, const SaveTargets& targets) {
  return KeepsEverything(project, targets, TreeCopy::Rebuilt);
}

bool CopyKeepsEverything(TCindervale& project, const SaveTargets& targets) {
  return KeepsEverything(project, targets, TreeCopy::AsItIs);
}

}  // namespace voluminar
