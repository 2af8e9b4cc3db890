#include "core/audio/mp3_decoder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/audio/audio_source_error.h"
#include "core/audio/mp3_scan.h"
#include "support/audio_fixtures.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace voluminar::test {
namespace {

namespace fs = std::filesystem;

// Everything the decoder gives, read in pieces of an odd size so that joins between reads
// are crossed at every kind of place.
std::string DecodeAll(Mp3Decoder& decoder) {
  std::string all;
  std::vector<uint8_t> buffer(10'004);
  while (const std::size_t got = decoder.Read(buffer.data(), buffer.size())) {
    EXPECT_EQ(got % 4, 0u);
    all.append(reinterpret_cast<const char*>(buffer.data()), got);
  }
  return all;
}

// What mpg123 itself makes of the file as raw CD audio.
std::string Mpg123Samples(const fs::path& mp3) {
  const CommandResult decoded = RunCommand({"mpg123", "-q", "-s", "-r", "44100", "--resample", "NtoM", "--stereo", mp3.string()});
  EXPECT_EQ(decoded.exitCode, 0) << decoded.Describe();
  return decoded.out;
}

// What is done to lame's file before it is decoded.
enum class Spoil {
  kNone,
  kCutLastFrame,  // 150 bytes off the end: the last frame is short
  kJunkInMiddle,  // 900 bytes of 0xff halfway: frames there are lost and found again
};

void SpoilFile(const fs::path& mp3, Spoil spoil) {
  if (spoil == Spoil::kCutLastFrame) fs::resize_file(mp3, fs::file_size(mp3) - 150);
  if (spoil == Spoil::kJunkInMiddle) {
    std::fstream file(mp3, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(fs::file_size(mp3) / 2));
    const std::string junk(900, '\xff');
    file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
}

struct DecoderCase {
  std::string name;
  double seconds;
  int sampleRate;
  int channels;
  std::vector<std::string> lameOptions;
  Spoil spoil;
};

class Mp3DecoderCases : public ::testing::TestWithParam<DecoderCase> {};

TEST_P(Mp3DecoderCases, CountedLengthIsWhatDecodingGivesAndSamplesAreMpg123s) {
  const DecoderCase& c = GetParam();
  TempTree tree;
  const fs::path mp3 = MakeMp3(tree.Path() / "t.mp3", c.seconds, c.sampleRate, c.channels, c.lameOptions);
  ASSERT_FALSE(mp3.empty());
  SpoilFile(mp3, c.spoil);

  Mp3Decoder decoder(mp3.string());
  const uint64_t counted = decoder.CdAudioBytes();
  const std::string samples = DecodeAll(decoder);
  EXPECT_EQ(counted, samples.size());

  // Roughly the tone's length: resampled, mono and damaged files are not off by much. The junk
  // costs the frames it covers and those whose bit reservoir reached into them: up to five
  // frames of 26 ms, how many depending on the (dithered) tone lame was given.
  const double slack = c.spoil == Spoil::kJunkInMiddle ? 0.2 : 0.1;
  EXPECT_NEAR(static_cast<double>(samples.size()) / 176'400.0, c.seconds, slack);

  // The same resampler as ours, so resampled files compare sample for sample too.
  const std::string reference = Mpg123Samples(mp3);
  EXPECT_TRUE(samples == reference) << samples.size() << " bytes against mpg123's " << reference.size();
}

INSTANTIATE_TEST_SUITE_P(
    Variants, Mp3DecoderCases,
    ::testing::Values(
        DecoderCase{"Cbr128", 3.0, 44100, 2, {"-b", "128"}, Spoil::kNone},
        DecoderCase{"Vbr", 3.0, 44100, 2, {"-V", "4"}, Spoil::kNone},
        DecoderCase{"Mono", 2.0, 44100, 1, {"-b", "64"}, Spoil::kNone},
        DecoderCase{"Rate22050", 2.0, 22050, 2, {"-b", "64"}, Spoil::kNone},
        DecoderCase{"Rate48000", 2.0, 48000, 2, {"-b", "128"}, Spoil::kNone},
        DecoderCase{"NoInfoFrame", 2.0, 44100, 2, {"-b", "128", "-t"}, Spoil::kNone},
        DecoderCase{"TruncatedLastFrame", 2.0, 44100, 2, {"-b", "128"}, Spoil::kCutLastFrame},
        DecoderCase{"VbrTruncatedLastFrame", 2.0, 44100, 2, {"-V", "2"}, Spoil::kCutLastFrame},
        DecoderCase{"DamagedFramesInTheMiddle", 3.0, 44100, 2, {"-b", "128"}, Spoil::kJunkInMiddle},
        DecoderCase{"LongId3v2Tag", 1.0, 44100, 2, {"--id3v2-only", "--tc", std::string(100'000, 'x')}, Spoil::kNone}),
    [](const ::testing::TestParamInfo<DecoderCase>& param) { return param.param.name; });

// The message a refused file gets.
std::string RefusalOf(const fs::path& file) {
  try {
    Mp3Decoder decoder(file.string());
    decoder.CdAudioBytes();
    std::vector<uint8_t> buffer(4096);
    while (decoder.Read(buffer.data(), buffer.size()) != 0) {
    }
  } catch (const AudioSourceError& error) {
    return error.what();
  }
  return "";
}

TEST(Mp3Decoder, RefusesWhatIsNoMp3OrNoRegularFileNamingIt) {
  TempTree tree;
  const fs::path text = tree.File("notes.mp3", std::string(20'000, 'n'));
  const fs::path folder = tree.Folder("album.mp3");
  const fs::path fifo = tree.Path() / "pipe.mp3";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  EXPECT_EQ(RefusalOf(text).rfind("'" + text.string() + "' could not be decoded as MP3: ", 0), 0u)
      << RefusalOf(text);
  EXPECT_EQ(RefusalOf(folder), "Can't open file '" + folder.string() + "'.");
  EXPECT_EQ(RefusalOf(fifo), "Can't open file '" + fifo.string() + "'.");
  EXPECT_EQ(RefusalOf(tree.Path() / "gone.mp3"), "Can't open file '" + (tree.Path() / "gone.mp3").string() + "'.");
}

// What is before the first frame need not be a tag: here 120,000 bytes no frame can start in,
// far past how far libmpg123 looks for one by itself. The scan finds the frames behind them, and
// the decoder starts there.
TEST(Mp3Decoder, FirstFrameFarBehindOtherBytesIsDecodedFromWhereTheScanFindsIt) {
  TempTree tree;
  const fs::path clean = MakeMp3(tree.Path() / "clean.mp3", 2.0, 44100, 2, {"-b", "128"});
  ASSERT_FALSE(clean.empty());
  std::string junk(120'000, '\0');
  for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>(i * 37 % 251);  // never 0xFF
  const fs::path junked = tree.File("junked.mp3", junk + ReadBytes(clean));

  TMp3Info info;
  EXPECT_EQ(ScanMp3(junked.string(), info), kMp3Frames);
  Mp3Decoder decoder(junked.string());
  const std::string reference = Mpg123Samples(clean);
  EXPECT_EQ(decoder.CdAudioBytes(), reference.size());
  EXPECT_TRUE(DecodeAll(decoder) == reference);
}

TEST(Mp3Decoder, DecodersOnSeveralThreadsGiveWhatOneAloneGives) {
  TempTree tree;
  const fs::path a = MakeMp3(tree.Path() / "a.mp3", 4.0, 44100, 2, {"-V", "2"});
  const fs::path b = MakeMp3(tree.Path() / "b.mp3", 4.0, 22050, 1, {"-b", "32"});
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  auto decode = [](const fs::path& file) {
    Mp3Decoder decoder(file.string());
    return DecodeAll(decoder);
  };
  const std::string aloneA = decode(a);
  const std::string aloneB = decode(b);

  std::string togetherA;
  std::string togetherB;
  std::thread first([&] { togetherA = decode(a); });
  std::thread second([&] { togetherB = decode(b); });
  first.join();
  second.join();
  EXPECT_TRUE(togetherA == aloneA);
  EXPECT_TRUE(togetherB == aloneB);
}

}  // namespace
}  // namespace voluminar::test
