/*
 * Makes short test sounds with sox and lame and reads back byte ranges of files. MakeMp3 builds on
 * MakeWave; when a tool fails, both record a test failure and return an empty path, which callers
 * can check before going on.
 */
#include "support/audio_fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/run_command.h"

namespace voluminar::test {
namespace fs = std::filesystem;

fs::path MakeWave(const fs::path& file, double seconds, const std::vector<std::string>& soxOptions) {
  std::vector<std::string> argv{"sox", "-n", "-r", "44100", "-c", "2", "-b", "16"};
  // Options given for the output replace the defaults above by coming after them.
  argv.insert(argv.end(), soxOptions.begin(), soxOptions.end());
  // What follows the file name is sox's effect chain: a sine rising from 440 to 880 Hz at half
  // volume.
  argv.insert(argv.end(), {file.string(), "synth", std::to_string(seconds), "sine", "440:880", "vol", "0.5"});
  const CommandResult made = RunCommand(argv);
  if (made.exitCode != 0 || !fs::exists(file)) {
    ADD_FAILURE() << "sox did not make " << file << ": " << made.Describe();
    return {};
  }
  return file;
}

fs::path MakeMp3(const fs::path& file, double seconds, int sampleRate, int channels,
                 const std::vector<std::string>& lameOptions) {
  // "a.mp3" gets "a.source.wav" beside it, removed again whether or not lame succeeds.
  const fs::path wave = fs::path(file).replace_extension(".source.wav");
  if (MakeWave(wave, seconds, {"-r", std::to_string(sampleRate), "-c", std::to_string(channels)}).empty()) return {};
  std::vector<std::string> argv{"lame", "--quiet"};
  argv.insert(argv.end(), lameOptions.begin(), lameOptions.end());
  argv.insert(argv.end(), {wave.string(), file.string()});
  const CommandResult made = RunCommand(argv);
  fs::remove(wave);
  if (made.exitCode != 0 || !fs::exists(file)) {
    ADD_FAILURE() << "lame did not make " << file << ": " << made.Describe();
    return {};
  }
  return file;
}

std::string ReadBytes(const fs::path& file, uint64_t offset, uint64_t size) {
  std::ifstream in(file, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::string bytes{std::istreambuf_iterator<char>(in), {}};
  // Reads to the end, then cuts; near the end fewer bytes than asked for come back.
  if (bytes.size() > size) bytes.resize(size);
  return bytes;
}

}  // namespace voluminar::test
