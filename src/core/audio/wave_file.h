#pragma once
// WAV files as tracks: only CD audio is taken (PCM, 16-bit, two channels, 44,100 Hz), and only
// the samples of the data chunk, wherever the RIFF chunks put it.

#include <cstdint>
#include <string>

#include "core/platform/interaction.h"

namespace voluminar {

struct WaveInfo {
  uint64_t dataOffset = 0;  // where the samples start in the file
  uint64_t dataSize = 0;    // bytes of samples the data chunk holds and the file has
  double seconds = 0;
};

// The layout of the WAV file open as fd (fileName names it in messages). Throws
// AudioSourceError with the box text when it is no WAV, or no CD audio.
WaveInfo ReadWaveLayout(int fd, const std::string& fileName);

// Checks fileName as a track: false after the error box that says why.
bool ReadWaveInfo(const std::string& fileName, WaveInfo& info, Interaction& interaction);

}  // namespace voluminar
