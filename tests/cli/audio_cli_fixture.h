#pragma once
// What the tests of the audio commands share: WAV samples read by walking the RIFF chunks, the
// tracks cd-info reads from a cue sheet, bchunk's WAV files, a folder's file names.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/audio_fixtures.h"
#include "support/image_fixtures.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace voluminar::test {

constexpr uint64_t kCdSector = 2352;

inline uint32_t LittleEndian32(const std::string& bytes, std::size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

// The samples of a WAV file's data chunk, wherever its writer put the chunk; fails the test
// when there is none.
inline std::string WaveSamples(const std::filesystem::path& file) {
  const std::string bytes = ReadFileBytes(file);
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const uint32_t size = LittleEndian32(bytes, at + 4);
    if (bytes.compare(at, 4, "data") == 0) return bytes.substr(at + 8, size);
    at += 8 + size + (size & 1);
  }
  ADD_FAILURE() << file << " has no data chunk";
  return {};
}

// Samples filled up with silence to whole sectors, as a track of an image holds them.
inline std::string ToWholeSectors(std::string samples) {
  samples.resize((samples.size() + kCdSector - 1) / kCdSector * kCdSector, '\0');
  return samples;
}

// One track as cd-info reads it from a cue sheet.
struct CdInfoTrack {
  int number = 0;
  uint64_t lsn = 0;
  std::string type;
  bool operator==(const CdInfoTrack&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const CdInfoTrack& track) {
  return out << track.number << ":" << track.lsn << ":" << track.type;
}

// The tracks of cd-info's track list, the lead-out as number 170.
inline std::vector<CdInfoTrack> CdInfoTracks(const std::filesystem::path& cue) {
  const CommandResult read = RunCommand({"cd-info", "--no-header", "--no-device-info", "--cue-file", cue.string()});
  std::vector<CdInfoTrack> tracks;
  std::istringstream lines(read.out);
  bool inList = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("CD-ROM Track List")) inList = true;
    if (!inList || line.find(": ") == std::string::npos || line.find("MSF") != std::string::npos) continue;
    // "  2: 00:02:50  000050 audio  false ..."
    std::istringstream fields(line);
    CdInfoTrack track;
    std::string colon, msf;
    if (!(fields >> track.number >> colon >> msf >> track.lsn >> track.type)) break;
    tracks.push_back(track);
    if (track.number == 170) break;
  }
  if (tracks.empty()) ADD_FAILURE() << "cd-info read no tracks from " << cue << ": " << read.Describe();
  return tracks;
}

// The tracks bchunk -w cuts from the pair, as their samples.
inline std::vector<std::string> BchunkTracks(const std::filesystem::path& bin, const std::filesystem::path& cue,
                                             const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  const CommandResult cut = RunCommand({"bchunk", "-w", bin.string(), cue.string(), (folder / "t").string()});
  EXPECT_EQ(cut.exitCode, 0) << cut.Describe();
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<std::string> tracks;
  for (const auto& file : files) tracks.push_back(WaveSamples(file));
  return tracks;
}

// mpg123's own decoding of an MP3 file as CD audio (44,100 Hz, 16-bit stereo), its samples.
inline std::string Mpg123Samples(const std::filesystem::path& mp3) {
  const CommandResult decoded =
      RunCommand({"mpg123", "-q", "-s", "-r", "44100", "--resample", "NtoM", "--stereo", mp3.string()});
  EXPECT_EQ(decoded.exitCode, 0) << decoded.Describe();
  return decoded.out;
}

inline std::vector<std::string> FileNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace voluminar::test
