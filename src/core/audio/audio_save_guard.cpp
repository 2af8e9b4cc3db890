#include "core/audio/audio_save_guard.h"

#include <string>

#include "core/audio/audio_save_targets.h"
#include "core/model/cindervale.h"
#include "core/reader/opened_image.h"

namespace voluminar {

namespace {
const char* const kSaveElsewhere = " Nothing was saved; save the image under another name.";
}  // namespace

bool AudioSaveKeepsEverything(TCindervale& project, const AudioSaveTargets& targets) {
  Interaction& interaction = project.UserInteraction();
  const OpenedImage* opened = project.OpenedFile();
  if (!targets.inPlace) {
    if (!project.FLeftOutTracks.empty())
      interaction.Warning("The new image holds the audio tracks of \"" + project.FImageFile +
                          "\" only; its other tracks are left out: " + project.FLeftOutTracks + ".");
    return true;
  }
  // The tracks are copied from the file as it was opened; writing them over another file put
  // at its name since would replace that file with the old audio.
  if (opened && !opened->StillAt(opened->Path())) {
    interaction.Error("The image \"" + opened->Path() +
                      "\" changed on disk since it was opened: it was replaced or removed." + kSaveElsewhere);
    return false;
  }
  if (!project.FLeftOutTracks.empty()) {
    interaction.Error("\"" + project.FImageFile + "\" holds tracks besides its audio tracks: " +
                      project.FLeftOutTracks +
                      ". A saved audio image holds the audio tracks only, so saving over it would lose them." +
                      kSaveElsewhere);
    return false;
  }
  return true;
}

}  // namespace voluminar
