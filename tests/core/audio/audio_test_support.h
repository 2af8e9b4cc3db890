#pragma once
// What the audio tests share: samples that differ from byte to byte (so a wrong offset
// shows), WAV files and cue sheets written by hand, a project ready for audio tracks, and a
// look at a folder's files so a failed save can be shown to have changed nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/model/cindervale.h"
#include "support/image_fixtures.h"
#include "support/scripted_interaction.h"
#include "support/temp_tree.h"

namespace voluminar::test {

namespace fs = std::filesystem;

constexpr uint64_t kAudioSector = 2352;

inline std::string Samples(uint64_t bytes, uint8_t seed) {
  std::string samples(bytes, '\0');
  for (uint64_t i = 0; i < bytes; ++i) samples[i] = static_cast<char>((i * 7 + i / 2352 + seed) & 0xFF);
  return samples;
}

inline std::string PaddedToSector(std::string bytes) {
  bytes.resize((bytes.size() + kAudioSector - 1) / kAudioSector * kAudioSector, '\0');
  return bytes;
}

inline std::string Le(uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
  return out;
}

// A plain WAV of CD audio: RIFF header, "fmt " and "data" chunks.
inline fs::path WriteWave(const fs::path& file, const std::string& samples) {
  const std::string fmt = Le(1, 2) + Le(2, 2) + Le(44100, 4) + Le(176400, 4) + Le(4, 2) + Le(16, 2);
  const std::string body = "WAVE" + ("fmt " + Le(16, 4) + fmt) + "data" + Le(static_cast<uint32_t>(samples.size()), 4) + samples;
  WriteFileBytes(file, "RIFF" + Le(static_cast<uint32_t>(body.size()), 4) + body);
  return file;
}

inline void WriteLines(const fs::path& file, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  WriteFileBytes(file, text);
}

// Every file of a folder with its bytes: a failed save must leave this as it was, with no
// temporary beside it.
inline std::map<std::string, std::string> FolderFiles(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadFileBytes(entry.path());
  return files;
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(project.NewProject(kKindAudio)); }

  fs::path At(const std::string& name) const { return temp.Path() / name; }
  std::string Path(const std::string& name) const { return At(name).string(); }

  // A track from a WAV or MP3 file, as the intake adds it.
  void AddTrack(const fs::path& file) {
    ASSERT_NE(project.AddAudioTrack(file.string()), nullptr) << ::testing::PrintToString(interaction.Texts());
  }
  // A WAV track of these samples, written to name.
  void AddWave(const std::string& name, const std::string& samples) { AddTrack(WriteWave(At(name), samples)); }

  std::string Boxes() const { return ::testing::PrintToString(interaction.Texts()); }

  TempTree temp;
  ScriptedInteraction interaction;
  RecordingGauge gauge;
  TCindervale project{interaction, &gauge};
};

}  // namespace voluminar::test
