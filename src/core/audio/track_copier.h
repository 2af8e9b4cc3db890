#pragma once
// Tracks copied into the .bin at the output's position by the thread that talks to the person:
// the samples of a WAV file, or a track's sectors from the files of an opened image.

#include <cstdint>
#include <string>

namespace voluminar {

class OutputFile;
class SaveProgress;

struct WaveTrackSource {
  int fd = -1;
  std::string fileName;
  uint64_t dataOffset = 0;  // the first sample's byte
  uint64_t dataSize = 0;    // bytes of samples
};

struct ImageTrackSource {
  int fd = -1;
  std::string fileName;
  int trackNumber = 0;       // from 1, for messages
  uint64_t firstByte = 0;    // of the track's first sector (its gap's, when it has one)
  uint16_t sectorBytes = 0;  // 2352, or more when sub-channel data follow each sector
  uint64_t sectors = 0;      // gap and data
};

// The samples, then zeros to a whole sector. Throws AudioSourceError when the file ends early.
void CopyWaveData(OutputFile& bin, const WaveTrackSource& wave, SaveProgress& progress);

// The first 2352 bytes of each sector. A file that ends inside the track's last sector is
// filled up with zeros; a file that ends earlier, or that cannot be read, throws.
void CopyImageTrack(OutputFile& bin, const ImageTrackSource& track, SaveProgress& progress);

}  // namespace voluminar
