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
#include "core/audio/wave_file.h"
#include "core/model/cindervale.h"
#include "core/platform/path_text.h"

namespace voluminar {
namespace {

constexpr std::size_t kMaxTracks = 99;
constexpr uint64_t kSectorBytes = 2352;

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
    TMyTrack* added = track.get();
    FTracks.push_back(std::move(track));
    FTotalSize += static_cast<int64_t>(length) * static_cast<int64_t>(kSectorBytes);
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
    FTotalSize -= static_cast<int64_t>((*found)->Length) * static_cast<int64_t>(kSectorBytes);
    FTracks.erase(found);
    RecalcTotals();
    UpdateFillGauge();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace voluminar
