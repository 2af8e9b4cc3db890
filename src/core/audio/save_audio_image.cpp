// TCindervale::SaveAudioImage: the checks before anything is written, then the .bin and its
// sheet. Both go to temporaries that replace the old files only once both are whole, so a
// failure, a bad track or a cancel leaves the old image as it was.

#include <algorithm>

#include "core/audio/audio_cue_sheet.h"
#include "core/audio/audio_image.h"
#include "core/audio/audio_save_guard.h"
#include "core/audio/audio_save_targets.h"
#include "core/model/cindervale.h"
#include "core/platform/same_file.h"
#include "core/writer/file_data.h"
#include "core/writer/output_file.h"
#include "core/writer/save_targets.h"

namespace voluminar {
namespace {

constexpr uint64_t kSectorBytes = 2352;
constexpr std::size_t kMaxTracks = 99;

}  // namespace

bool TCindervale::SaveAudioImage(const std::string& fileName) {
  if (FTracks.empty()) {
    interaction_.Error("Can't save empty Audio CD image.");
    return false;
  }
  if (FTracks.size() > kMaxTracks) {
    interaction_.Error("An audio CD holds at most 99 tracks; this one has " + std::to_string(FTracks.size()) + ".");
    return false;
  }
  if (const std::string problem = OutputNameProblem(fileName); !problem.empty()) {
    interaction_.Error(problem);
    return false;
  }
  const AudioSaveTargets targets = ChooseAudioSaveTargets(*this, fileName);
  for (const std::string& file : {targets.binFile, targets.cueFile}) {
    if (const std::string problem = OutputFileProblem(file); !problem.empty()) {
      interaction_.Error(problem);
      return false;
    }
  }
  // The save reads each source whole before it replaces anything, but an output that is, or
  // leads to, a track's file would replace that file with the image.
  const FileSet outputs({targets.binFile, targets.cueFile});
  for (const auto& track : FTracks) {
    if (const std::string output = outputs.Find(track->SourcePath); !output.empty()) {
      interaction_.Error("'" + output + "' is to be written, but it is the track '" + track->SourcePath +
                         "': nothing was written.");
      return false;
    }
  }
  if (const std::string problem = CueNameProblem(targets.binFile); !problem.empty()) {
    interaction_.Error(problem);
    return false;
  }
  if (!AudioSaveKeepsEverything(*this, targets)) return false;

  try {
    OutputFile bin(targets.binFile);
    const std::vector<uint64_t> sectors = AudioBinWriter(*this, bin).WriteAudioBin();
    bin.Close();
    std::vector<AudioCueTrack> cueTracks;
    for (std::size_t i = 0; i < FTracks.size(); ++i) {
      const TMyTrack& track = *FTracks[i];
      const int64_t pregap = std::max(track.Pregap, 0);
      cueTracks.push_back({pregap, static_cast<int64_t>(sectors[i]) - pregap, track.Title, track.Performer});
    }
    OutputFile cue(targets.cueFile);
    WriteAudioCue(cue, targets.binFile, cueTracks, {FAlbumTitle, FAlbumPerformer});
    cue.Close();
    // The data file goes first: a reader never finds the new sheet naming the old data.
    bin.Publish();
    cue.Publish();

    FTotalSize = 0;
    for (std::size_t i = 0; i < FTracks.size(); ++i) {
      FTracks[i]->Length = static_cast<int32_t>(cueTracks[i].length);
      FTotalSize += static_cast<int64_t>(sectors[i] * kSectorBytes);
    }
    RecalcTotals();
    interaction_.Progress(0);
    return true;
  } catch (const SaveCancelled&) {
    interaction_.Progress(0);
    return false;
  } catch (const std::exception& failure) {
    interaction_.Progress(0);
    interaction_.Error(failure.what());
    return false;
  }
}

}  // namespace voluminar
