#pragma once
// The tracks of an opened audio image written out as WAV files, one a track: the canonical
// 44-byte header of CD audio (PCM, 16-bit, two channels, 44,100 Hz) and the track's samples from
// its INDEX 01 on. The gap in front of a track (INDEX 00) is not part of it.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/reader/extract.h"

namespace voluminar {

class TCindervale;
struct TMyTrack;

constexpr std::size_t kWaveHeaderBytes = 44;
constexpr uint32_t kCdSectorBytes = 2352;

// The header of a WAV file holding sampleBytes of CD audio.
std::array<uint8_t, kWaveHeaderBytes> CdWaveHeader(uint32_t sampleBytes);

// "Track01.wav" for the track numbered 1.
std::string TrackWaveName(int number);

// What writing one track gave.
struct WaveWritten {
  uint64_t sampleBytes = 0;   // in the data chunk
  uint64_t missingBytes = 0;  // of those, past the end of the image's file: written as silence
};

// Writes track (of the opened audio image project) as a WAV file to fd, from its position on.
// The samples are read through the project's pinned image when the track lies in it, else from
// the track's own data file. After every chunk, progress gets the sample bytes written so far
// and returns false to stop; the write then ends early with `stopped` set. Throws
// std::system_error naming the file that failed, std::runtime_error when the track holds no CD
// audio or is too long for a WAV file.
WaveWritten WriteTrackWave(const TCindervale& project, const TMyTrack& track, int fd, const std::string& shownPath,
                           const std::function<bool(uint64_t)>& progress, bool& stopped);

// Writes the tracks numbered in `numbers` (from 1; all of them when empty) into folder as
// TrackNN.wav, each under a temporary name that takes the final one only when whole. A file
// standing at a name is treated by overwrite (kAskBeforeReplacing and the others of
// extract.h). Progress goes to the project's interaction as the share of all samples written;
// its Cancelled stops the run. False when anything was not written; the tally says what.
bool ExportTracksAsWave(TCindervale& project, const std::vector<int>& numbers, const std::string& folder,
                        uint8_t overwrite, ExtractTally& tally);

}  // namespace voluminar
