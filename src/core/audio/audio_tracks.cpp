// The track list of an audio CD project: WAV and MP3 files checked once, as they are added.

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <limits>

#include "core/audio/audio_source_error.h"
#include "core/audio/mp3_decoder.h"
#include "core/audio/mp3_scan.h"
#include "core/audio/track_tags.h"
#include "core/audio/wave_file.h"
#include "core/model/cindervale.h"
#include "core/platform/path_text.h"

namespace voluminar {
namespace {

constexpr std::size_t kMaxTracks = 99;
constexpr uint64_t kSectorBytes = 2352;
// The pause players and burners put between tracks unless told otherwise: 2 seconds.
constexpr int32_t kUsualPregap = 150;

// Sectors that hold bytes of audio, the last one filled up with silence.
int32_t SectorsFor(uint64_t bytes, const std::string& fileName) {
  const uint64_t sectors = bytes / kSectorBytes + (bytes % kSectorBytes != 0 ? 1 : 0);
  if (sectors > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
    throw AudioSourceError("'" + fileName + "' is too long for a CD track");
  return static_cast<int32_t>(sectors);
}

}  // namespace

TMyTrack* TCindervale::AddAudioTrack(const std::string& fileName) {
  try {
    if (FTracks.size() >= kMaxTracks) {
      interaction_.Error("Exceed the max. track number 99.");
      return nullptr;
    }
    const std::string extension = LowerExtension(fileName);
    const bool wave = extension == ".wav";
    if (!wave && extension != ".mp3") return nullptr;

    int32_t length = 0;
    try {
      // A FIFO or a folder under a track's name would hang or fail the save much later.
      struct stat status {};
      if (stat(fileName.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        throw AudioSourceError("Can't open file '" + fileName + "'.");
      if (wave) {
        WaveInfo info;
        if (!ReadWaveInfo(fileName, info, interaction_)) return nullptr;
        length = SectorsFor(info.dataSize, fileName);
      } else {
        TMp3Info info;
        if (ScanMp3(fileName, info, &interaction_) != kMp3Frames) throw AudioSourceError("Unknown file format.");
        // Any rate and either channel count will do: the save resamples to CD audio. The
        // length is what decoding gives, to the sample, not an estimate from the bit rate.
        Mp3Decoder decoder(fileName);
        length = SectorsFor(decoder.CdAudioBytes(), fileName);
      }
    } catch (const AudioSourceError& error) {
      interaction_.Error(error.what());
      return nullptr;
    }

    auto track = std::make_unique<TMyTrack>();
    track->Session = 1;
    track->Mode = kModeAudio;
    track->Length = length;
    track->SourcePath = std::filesystem::absolute(fileName).string();
    track->Pregap = FTracks.empty() ? 0 : kUsualPregap;
    const TrackTags tags = ReadTrackTags(fileName);
    track->Title = !tags.title.empty() ? tags.title : TitleText(WithoutExtension(LastPathComponent(fileName)));
    track->Performer = tags.performer;
    if (FTracks.empty()) {
      if (FAlbumTitle.empty()) FAlbumTitle = tags.album;
      if (FAlbumPerformer.empty()) FAlbumPerformer = tags.performer;
    }
    TMyTrack* added = track.get();
    FTracks.push_back(std::move(track));
    FTotalSize += (static_cast<int64_t>(added->Pregap) + length) * static_cast<int64_t>(kSectorBytes);
    RecalcTotals();
    UpdateFillGauge();
    return added;
  } catch (const std::exception&) {
    return nullptr;
  }
}

bool TCindervale::DeleteAudioTrack(TMyTrack* track) {
  try {
    const auto found = std::find_if(FTracks.begin(), FTracks.end(),
                                     [track](const std::unique_ptr<TMyTrack>& held) { return held.get() == track; });
    if (found == FTracks.end()) return false;
    FTotalSize -= (static_cast<int64_t>(std::max((*found)->Pregap, 0)) + (*found)->Length) * static_cast<int64_t>(kSectorBytes);
    FTracks.erase(found);
    RecalcTotals();
    UpdateFillGauge();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TCindervale::ReorderAudioTracks(const std::vector<TMyTrack*>& order) {
  if (order.size() != FTracks.size()) return false;
  std::vector<std::unique_ptr<TMyTrack>> reordered;
  for (TMyTrack* wanted : order) {
    const auto found = std::find_if(FTracks.begin(), FTracks.end(),
                                    [wanted](const std::unique_ptr<TMyTrack>& held) { return held.get() == wanted; });
    if (found == FTracks.end() || !*found) return false;  // not a track, or named twice
    reordered.push_back(std::move(*found));
  }
  FTracks = std::move(reordered);
  return true;
}

bool TCindervale::SetAudioTrackGap(TMyTrack* track, int32_t sectors) {
  if (!track || track->SourcePath.empty() || sectors < 0) return false;
  FTotalSize += (static_cast<int64_t>(sectors) - track->Pregap) * static_cast<int64_t>(kSectorBytes);
  track->Pregap = sectors;
  RecalcTotals();
  UpdateFillGauge();
  return true;
}

}  // namespace voluminar
