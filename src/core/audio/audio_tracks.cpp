// The track list of an audio CD project: sound files checked once, as they are added.

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <limits>

#include "core/audio/audio_source_error.h"
#include "core/audio/mp3_decoder.h"
#include "core/audio/mp3_scan.h"
#include "core/audio/sound_file.h"
#include "core/audio/track_kinds.h"
#include "core/audio/track_tags.h"
#include "core/audio/wave_file.h"
#include "core/model/cindervale.h"
#include "core/platform/file_io.h"
#include "core/platform/path_text.h"

namespace voluminar {
namespace {

constexpr std::size_t kMaxTracks = 99;
constexpr uint64_t kSectorBytes = 2352;
constexpr uint64_t kCdFrameBytes = 4;
// The pause players and burners put between tracks unless told otherwise: 2 seconds.
constexpr int32_t kUsualPregap = 150;

// Sectors that hold bytes of audio, the last one filled up with silence.
int32_t SectorsFor(uint64_t bytes, const std::string& fileName) {
  const uint64_t sectors = bytes / kSectorBytes + (bytes % kSectorBytes != 0 ? 1 : 0);
  if (sectors > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
    throw AudioSourceError("'" + fileName + "' is too long for a CD track");
  return static_cast<int32_t>(sectors);
}

// The bytes of CD audio an MP3 file decodes to, exact. Any rate and either channel count will
// do: the save resamples to CD audio.
uint64_t Mp3TrackBytes(const std::string& fileName, Interaction& interaction) {
  TMp3Info info;
  if (ScanMp3(fileName, info, &interaction) != kMp3Frames) throw AudioSourceError("Unknown file format.");
  return Mp3Decoder(fileName).CdAudioBytes();
}

// The bytes of CD audio any other file gives: a WAV of CD audio as it stands, the rest as
// libsndfile's frames become at 44,100 Hz.
uint64_t SoundTrackBytes(const std::string& fileName) {
  if (LowerExtension(fileName) == ".wav") {
    // O_NONBLOCK so that a FIFO does not hang the open; only regular files get here.
    FileDescriptor file(open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0) throw AudioSourceError("Can't open file '" + fileName + "'.");
    if (const std::optional<WaveInfo> wave = CdAudioWave(file.Get(), fileName)) return wave->dataSize;
  }
  return SoundFile(fileName).CdFrames() * kCdFrameBytes;
}

}  // namespace

TMyTrack* TCindervale::AddAudioTrack(const std::string& fileName) {
  try {
    if (FTracks.size() >= kMaxTracks) {
      interaction_.Error("Exceed the max. track number 99.");
      return nullptr;
    }
    const std::string extension = LowerExtension(fileName);
    if (!IsTrackFileExtension(extension)) return nullptr;

    int32_t length = 0;
    try {
      // A FIFO or a folder under a track's name would hang or fail the save much later.
      struct stat status {};
      if (stat(fileName.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        throw AudioSourceError("Can't open file '" + fileName + "'.");
      // The length is what the save will write, to the sample, not an estimate.
      const uint64_t bytes = extension == ".mp3" ? Mp3TrackBytes(fileName, interaction_) : SoundTrackBytes(fileName);
      length = SectorsFor(bytes, fileName);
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
