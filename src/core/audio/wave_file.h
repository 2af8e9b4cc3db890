#pragma once
// WAV files as tracks. One of CD audio (PCM, 16-bit, two channels, 44,100 Hz) is copied byte for
// byte: the samples of its data chunk, wherever the RIFF chunks put it. Any other kind of
// samples is converted through libsndfile (SoundFileSource).

#include <cstdint>
#include <optional>
#include <string>

#include "core/audio/audio_source_error.h"
#include "core/platform/interaction.h"

namespace voluminar {

// The file is no RIFF WAVE that this reader can walk (another reader may still know it).
class NotAWaveFile : public AudioSourceError {
 public:
  using AudioSourceError::AudioSourceError;
};

struct WaveInfo {
  uint64_t dataOffset = 0;  // where the samples start in the file
  uint64_t dataSize = 0;    // bytes of samples the data chunk holds and the file has
  double seconds = 0;        // of the data chunk as CD audio
  bool cdAudio = false;      // its samples are CD audio, to be copied as they are
};

// The layout of the WAV file open as fd (fileName names it in messages). Throws
// NotAWaveFile when it is no WAV, AudioSourceError with the box text when its data chunk is
// cut short.
WaveInfo ReadWaveLayout(int fd, const std::string& fileName);

// The layout of the file open as fd when it is a WAV of CD audio, to be copied byte for byte;
// nothing for any other file. Throws AudioSourceError when its data chunk is cut short.
std::optional<WaveInfo> CdAudioWave(int fd, const std::string& fileName);

// Checks fileName as a WAV: false after the error box that says why.
bool ReadWaveInfo(const std::string& fileName, WaveInfo& info, Interaction& interaction);

}  // namespace voluminar
