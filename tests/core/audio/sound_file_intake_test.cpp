// Tracks from sound files other than WAVs of CD audio, made by sox, flac, oggenc and opusenc:
// the image holds what sox's own conversion of the same file to CD audio holds, within dither.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/audio/audio_test_support.h"
#include "support/audio_fixtures.h"
#include "support/run_command.h"

namespace voluminar::test {
namespace {

// The usual 5.1 downmix, scaled so that nothing clips: front 1, centre and surround 0.7071,
// divided by their sum. sox is told the same with its remix effect, by the channels' order in
// the file: WAV and FLAC give FL FR FC LFE BL BR, Vorbis FL FC FR BL BR LFE.
const std::vector<std::string> kSoxDownmix = {"remix", "1v0.414214,3v0.292893,5v0.292893", "2v0.414214,3v0.292893,6v0.292893"};
const std::vector<std::string> kSoxVorbisDownmix = {"remix", "1v0.414214,2v0.292893,4v0.292893",
                                                    "3v0.414214,2v0.292893,5v0.292893"};

struct IntakeCase {
  std::string name;
  int rate;
  int channels;
  std::vector<std::string> soxFormat;  // sox's output options for the source WAV
  std::string encoder;                 // "", "flac", "oggenc", "opusenc", "aiff"
  // Lossy files are compared with sox decoding the same file (Vorbis); Opus, which this sox
  // cannot read, with opusdec's own decoding at its native 48 kHz.
  bool exact = false;  // no dither, no resampling: the very samples sox gives
};

void PrintTo(const IntakeCase& c, std::ostream* out) { *out << c.name; }

std::vector<IntakeCase> Cases() {
  return {
      {"Wav8BitMono22k", 22050, 1, {"-b", "8"}, ""},
      {"Wav16BitMonoCdRate", 44100, 1, {"-b", "16"}, "", true},
      {"Wav16BitStereo8k", 8000, 2, {"-b", "16"}, ""},
      {"Wav24BitStereo96k", 96000, 2, {"-b", "24"}, ""},
      {"Wav32BitStereo48k", 48000, 2, {"-b", "32"}, ""},
      {"WavFloatStereo192k", 192000, 2, {"-e", "floating-point", "-b", "32"}, ""},
      {"Wav16Bit51At48k", 48000, 6, {"-b", "16"}, ""},
      {"Aiff16BitStereo48k", 48000, 2, {"-b", "16"}, "aiff"},
      {"Flac16BitStereoCdRate", 44100, 2, {"-b", "16"}, "flac", true},
      {"Flac24Bit51At96k", 96000, 6, {"-b", "24"}, "flac"},
      {"Flac16BitMono32k", 32000, 1, {"-b", "16"}, "flac"},
      {"VorbisStereo44k", 44100, 2, {"-b", "16"}, "oggenc"},
      {"VorbisMono22k", 22050, 1, {"-b", "16"}, "oggenc"},
      {"Vorbis51At48k", 48000, 6, {"-b", "16"}, "oggenc"},
      {"OpusStereo48k", 48000, 2, {"-b", "16"}, "opusenc"},
  };
}

// A second of tones, a different one on each channel so that a channel in the wrong place
// shows.
fs::path MakeSource(const fs::path& file, const IntakeCase& c) {
  std::vector<std::string> argv{"sox", "-n", "-r", std::to_string(c.rate), "-c", std::to_string(c.channels)};
  argv.insert(argv.end(), c.soxFormat.begin(), c.soxFormat.end());
  argv.insert(argv.end(), {file.string(), "synth", "1.3"});
  for (int i = 0; i < c.channels; ++i) argv.insert(argv.end(), {"sine", std::to_string(300 + 400 * i)});
  argv.insert(argv.end(), {"vol", "0.5"});
  const CommandResult made = RunCommand(argv);
  EXPECT_EQ(made.exitCode, 0) << made.Describe();
  return file;
}

fs::path Encode(const fs::path& wave, const IntakeCase& c) {
  std::vector<std::string> argv;
  fs::path out = wave;
  if (c.encoder == "flac") argv = {"flac", "--silent", "-o", out.replace_extension(".flac").string(), wave.string()};
  if (c.encoder == "oggenc") argv = {"oggenc", "-Q", "-o", out.replace_extension(".ogg").string(), wave.string()};
  if (c.encoder == "opusenc") argv = {"opusenc", "--quiet", wave.string(), out.replace_extension(".opus").string()};
  if (c.encoder == "aiff") argv = {"sox", wave.string(), out.replace_extension(".aiff").string()};
  if (argv.empty()) return wave;
  const CommandResult made = RunCommand(argv);
  EXPECT_EQ(made.exitCode, 0) << made.Describe();
  return out;
}

// Other people's decoding of the file as CD audio: raw 16-bit little-endian stereo.
std::string Reference(const fs::path& file, const IntakeCase& c, const fs::path& folder) {
  fs::path input = file;
  if (c.encoder == "opusenc") {
    input = folder / "opusdec.wav";
    const CommandResult decoded = RunCommand({"opusdec", "--quiet", "--float", "--rate", "48000", file.string(), input.string()});
    EXPECT_EQ(decoded.exitCode, 0) << decoded.Describe();
  }
  std::vector<std::string> argv{"sox", "-D", input.string(), "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", "-"};
  const std::vector<std::string>& downmix = c.encoder == "oggenc" ? kSoxVorbisDownmix : kSoxDownmix;
  if (c.channels > 2) argv.insert(argv.end(), downmix.begin(), downmix.end());
  else argv.insert(argv.end(), {"channels", "2"});
  if (c.rate != 44100) argv.insert(argv.end(), {"rate", "44100"});
  // Dither as the image has it: only where samples lose bits.
  if (!c.exact) argv.push_back("dither");
  const CommandResult converted = RunCommand(argv);
  EXPECT_EQ(converted.exitCode, 0) << converted.Describe();
  return converted.out;
}

int16_t SampleAt(const std::string& bytes, std::size_t i) {
  return static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
}

// The RMS of the difference, in dB below full scale, over the samples both hold.
double DifferenceDb(const std::string& ours, const std::string& theirs) {
  const std::size_t samples = std::min(ours.size(), theirs.size()) / 2;
  double sum = 0;
  for (std::size_t i = 0; i < samples; ++i) {
    const double d = SampleAt(ours, i) - SampleAt(theirs, i);
    sum += d * d;
  }
  return 20 * std::log10(std::sqrt(sum / static_cast<double>(samples)) / 32768.0 + 1e-12);
}

class SoundFileIntake : public AudioTest, public ::testing::WithParamInterface<IntakeCase> {};

TEST_P(SoundFileIntake, ImageHoldsWhatSoxMakesOfTheFile) {
  const IntakeCase& c = GetParam();
  const fs::path file = Encode(MakeSource(At("source.wav"), c), c);
  ASSERT_TRUE(fs::exists(file));
  const std::string reference = Reference(file, c, temp.Path());
  ASSERT_FALSE(reference.empty());

  TMyTrack* track = project.AddAudioTrack(file.string());
  ASSERT_NE(track, nullptr) << Boxes();
  // 1.3 seconds at any rate are 57,330 CD frames: the length is known before anything is decoded.
  EXPECT_EQ(track->Length, (57330 * 4 + 2351) / 2352);
  ASSERT_TRUE(project.SaveImage(Path("out.cue"))) << Boxes();
  const std::string image = ReadBytes(At("out.bin"));
  ASSERT_EQ(image.size(), static_cast<uint64_t>(track->Length) * kAudioSector);
  EXPECT_EQ(image.substr(57330 * 4), std::string(image.size() - 57330 * 4, '\0')) << "the last sector is filled with silence";

  const std::string samples = image.substr(0, 57330 * 4);
  if (c.exact) {
    EXPECT_TRUE(samples == reference) << "not the very samples sox gives";
  } else {
    // Lossy decoders of other tools may give a few frames more or fewer at the end.
    EXPECT_NEAR(static_cast<double>(reference.size()), static_cast<double>(samples.size()), 4.0 * 1200);
    EXPECT_LT(DifferenceDb(samples, reference), -80.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, SoundFileIntake, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<IntakeCase>& param) { return param.param.name; });

}  // namespace
}  // namespace voluminar::test
