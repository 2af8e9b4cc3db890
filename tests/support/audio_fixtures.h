#pragma once
// Audio files made by other people's tools for a test: WAV by sox, MP3 by lame.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace voluminar::test {

// A tone of the given seconds as WAV, made by sox. options go between sox's input and output
// (e.g. {"-r", "48000"}, {"-c", "1"}, {"-b", "8"}, {"-e", "floating-point"}); the default is CD
// audio: 44,100 Hz, 16-bit, stereo. Fails the test (ADD_FAILURE) and returns an empty path
// when sox does not make it.
std::filesystem::path MakeWave(const std::filesystem::path& file, double seconds,
                               const std::vector<std::string>& soxOptions = {});

// The same tone as MP3, made by lame from a WAV of the given rate and channels; lameOptions
// add to lame's (e.g. {"-V", "4"} for VBR, {"-b", "128"} for CBR, {"--id3v2-only", "--tc",
// std::string(100000, 'x')} for a long tag).
std::filesystem::path MakeMp3(const std::filesystem::path& file, double seconds, int sampleRate = 44100,
                              int channels = 2, const std::vector<std::string>& lameOptions = {});

// A file's bytes from offset on, at most size of them (a WAV's samples, a .bin's track).
std::string ReadBytes(const std::filesystem::path& file, uint64_t offset = 0, uint64_t size = UINT64_MAX);

}  // namespace voluminar::test
