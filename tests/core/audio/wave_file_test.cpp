/*
 * Feeds WAV files, some written by sox and some put together byte by byte, to the WAV reader and
 * checks where it finds the samples or with which words it refuses. Le16, Le32, Chunk, Riff and
 * the format builders stack up into a whole file in memory, and the makers in Cases() write it
 * into a temporary tree. One parameterised test runs each maker and follows either the accepted or
 * the refused path, depending on whether the case names a box text. Two separate tests cover paths
 * that can't be opened as files and the lower-level ReadWaveLayout, which throws its message
 * instead of showing it.
 */
#include "core/audio/wave_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/audio/audio_source_error.h"
#include "support/audio_fixtures.h"
#include "support/run_command.h"
#include "support/scripted_interaction.h"
#include "support/temp_tree.h"

namespace voluminar::test {
namespace {

namespace fs = std::filesystem;

// Low byte first, as RIFF stores numbers: 44100 is 0xAC44 and becomes the bytes 44 AC; through
// Le32 it becomes 44 AC 00 00.
std::string Le16(uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(static_cast<uint16_t>(v & 0xFFFF)) + Le16(static_cast<uint16_t>(v >> 16)); }

// One RIFF chunk: its id, its size (the body's unless told otherwise), its body and the pad
// byte an odd body takes.
std::string Chunk(const std::string& id, const std::string& body, int64_t declaredSize = -1) {
  // The parameter is 64 bits wide so that a declared size of 0xFFFFFFFF stays apart from the
  // default of -1, which means "use the body's own size".
  const auto size = static_cast<uint32_t>(declaredSize < 0 ? static_cast<int64_t>(body.size()) : declaredSize);
  // The pad follows the real body, not the declared size, and isn't counted in the size field:
  // "odd" is declared as 3 bytes but takes 4 after the 8-byte chunk header.
  return id + Le32(size) + body + (body.size() % 2 != 0 ? std::string(1, '\0') : "");
}

// The RIFF size counts "WAVE" and the chunks, but not the 8 bytes of "RIFF" and the size itself.
std::string Riff(const std::string& chunks) { return "RIFF" + Le32(static_cast<uint32_t>(4 + chunks.size())) + "WAVE" + chunks; }

std::string PcmFormat(uint16_t tag = 1, uint16_t channels = 2, uint32_t rate = 44100, uint16_t bits = 16) {
  // Bytes in one frame of all channels: 2 * 16 / 8 = 4 by default, which makes the byte rate 44100
  // * 4 = 176400.
  const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  return Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * align) + Le16(align) + Le16(bits);
}

// The length is given because the bytes include zeros, at the first of which a plain C string
// would end. The two GUIDs differ in their first byte only.
const std::string kPcmGuid("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
const std::string kFloatGuid("\x03\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);

std::string ExtensibleFormat(const std::string& guid) {
  // The 22 counts the bytes that come after it: 2 for the valid bits, 4 for the speaker mask and
  // 16 for the GUID.
  return PcmFormat(0xFFFE) + Le16(22) + Le16(16) + Le32(3) + guid;
}

// Samples no header byte could be taken for.
std::string Samples(std::size_t size) {
  std::string bytes(size, '\0');
  // The pattern repeats after 61 bytes, so a data offset that is wrong by 1 to 60 bytes gives
  // different samples and fails the comparison.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(0x40 + i % 61);
  return bytes;
}

// What sox makes of a WAV's samples: the bytes a track must carry.
std::string SoxSamples(const fs::path& wave) {
  const CommandResult raw = RunCommand({"sox", wave.string(), "-t", "raw", "-"});
  EXPECT_EQ(raw.exitCode, 0) << raw.Describe();
  return raw.out;
}

struct Made {
  fs::path file;
  std::string samples;  // what the data chunk holds, for an accepted file
};

struct WaveCase {
  std::string name;
  std::function<Made(TempTree&)> make;
  // For a file cut short the text carries worked figures: 6356 bytes promised less 4004 held
  // leaves 2352 missing, and 2352 / 176400 bytes a second is 0.0133, shown as 0.01 seconds.
  std::string box;  // after "'<file>'"; empty when the file is taken
  bool cdAudio = true;  // of a file taken: copied byte for byte, else converted
};

Made BySox(TempTree& tree, const std::vector<std::string>& options, bool taken) {
  const fs::path wave = MakeWave(tree.Path() / "t.wav", 0.5, options);
  // The samples are decoded only for a file that is to be copied as it stands; for one to be
  // converted the test returns before it looks at them.
  return {wave, taken ? SoxSamples(wave) : ""};
}

Made ByHand(TempTree& tree, const std::string& bytes, const std::string& samples = "") {
  return {tree.File("t.wav", bytes), samples};
}

const std::string kNotWave = " isn't a valid wave file.";

std::vector<WaveCase> Cases() {
  // 1001 stereo frames of 4 bytes, the 4004 bytes that the cut-short messages name. The lambdas
  // capture the string by value because they run long after Cases() has returned.
  const std::string s = Samples(1001 * 4);
  return {
      {"SoxPlain", [](TempTree& t) { return BySox(t, {}, true); }, ""},
      // sox writes no LIST chunk into a WAV (its --comment goes nowhere there): made by hand,
      // as other writers put their INFO list between the format and the samples.
      {"ListInfoBeforeData",
       [s](TempTree& t) {
         // Both texts are 9 bytes long, the first by its counted terminator, so each inner chunk
         // takes a pad byte as well.
         const std::string list = "INFO" + Chunk("ISFT", std::string("a writer\0", 9)) + Chunk("ICMT", "a comment");
         return ByHand(t, Riff(Chunk("fmt ", PcmFormat()) + Chunk("LIST", list) + Chunk("data", s)), s);
       }, ""},
      {"ExtensiblePcm", [s](TempTree& t) { return ByHand(t, Riff(Chunk("fmt ", ExtensibleFormat(kPcmGuid)) + Chunk("data", s)), s); }, ""},
      {"OddChunkBeforeData",
       [s](TempTree& t) { return ByHand(t, Riff(Chunk("fmt ", PcmFormat()) + Chunk("junk", "odd") + Chunk("data", s)), s); }, ""},
      {"FactAndFormatAfterData",
       [s](TempTree& t) { return ByHand(t, Riff(Chunk("fact", Le32(1001)) + Chunk("data", s) + Chunk("fmt ", PcmFormat())), s); }, ""},
      // Written as a stream, by a writer that could not go back to say how long it is.
      {"DataSizeNotKnown",
       [s](TempTree& t) { return ByHand(t, Riff(Chunk("fmt ", PcmFormat()) + Chunk("data", s, 0xFFFFFFFF)), s); }, ""},
      {"RiffSizeLeftZero",
       [s](TempTree& t) {
         std::string bytes = Riff(Chunk("fmt ", PcmFormat()) + Chunk("data", s));
         // Offset 4 is the RIFF size, right behind the "RIFF" id. Four bytes replace four, so the
         // chunks keep their places.
         bytes.replace(4, 4, Le32(0));
         return ByHand(t, bytes, s);
       }, ""},
      {"DataBeforeOversizedChunk",
       [s](TempTree& t) { return ByHand(t, Riff(Chunk("fmt ", PcmFormat()) + Chunk("data", s) + Chunk("LIST", "", 0xFFFFFFF0)), s); }, ""},

      {"Sox48k", [](TempTree& t) { return BySox(t, {"-r", "48000"}, false); }, "", false},
      {"SoxMono", [](TempTree& t) { return BySox(t, {"-c", "1"}, false); }, "", false},
      {"Sox8Bit", [](TempTree& t) { return BySox(t, {"-b", "8"}, false); }, "", false},
      {"SoxFloat", [](TempTree& t) { return BySox(t, {"-e", "floating-point", "-b", "32"}, false); }, "", false},
      {"SoxAdpcm", [](TempTree& t) { return BySox(t, {"-e", "ms-adpcm", "-b", "4"}, false); }, "", false},
      {"SoxExtensible24Bit", [](TempTree& t) { return BySox(t, {"-b", "24"}, false); }, "", false},
      {"SoxExtensibleFourChannels", [](TempTree& t) { return BySox(t, {"-c", "4"}, false); }, "", false},
      {"ExtensibleFloat", [s](TempTree& t) { return ByHand(t, Riff(Chunk("fmt ", ExtensibleFormat(kFloatGuid)) + Chunk("data", s))); }, "", false},
      {"ExtensibleWithoutSubFormat", [s](TempTree& t) { return ByHand(t, Riff(Chunk("fmt ", PcmFormat(0xFFFE)) + Chunk("data", s))); }, "", false},

      {"DataChunkLongerThanTheFile",
       [s](TempTree& t) { return ByHand(t, Riff(Chunk("fmt ", PcmFormat()) + Chunk("data", s, 0x7FFFFFFF))); },
       " is cut short: its data chunk promises 2147483647 bytes of samples, the file holds 4004; 2147479643 bytes "
       "(12173.92 seconds) are missing."},
      {"DataChunkOneSectorShort",
       [s](TempTree& t) { return ByHand(t, Riff(Chunk("fmt ", PcmFormat()) + Chunk("data", s, 4004 + 2352))); },
       " is cut short: its data chunk promises 6356 bytes of samples, the file holds 4004; 2352 bytes (0.01 seconds) "
       "are missing."},
      {"NoRiff", [s](TempTree& t) { return ByHand(t, "RIFX" + Riff(Chunk("fmt ", PcmFormat()) + Chunk("data", s)).substr(4)); }, kNotWave},
      {"NoWave", [s](TempTree& t) { return ByHand(t, "RIFF" + Le32(100) + "AVI " + Chunk("data", s)); }, kNotWave},
      {"ShorterThanARiffHeader", [](TempTree& t) { return ByHand(t, "RIFF" + Le32(4) + "WAV"); }, kNotWave},
      {"NoFormatChunk", [s](TempTree& t) { return ByHand(t, Riff(Chunk("data", s))); }, kNotWave},
      {"NoDataChunk", [](TempTree& t) { return ByHand(t, Riff(Chunk("fmt ", PcmFormat()) + Chunk("LIST", "INFO"))); }, kNotWave},
      {"FormatChunkTooShort", [s](TempTree& t) { return ByHand(t, Riff(Chunk("fmt ", PcmFormat().substr(0, 14)) + Chunk("data", s))); }, kNotWave},
      {"FormatBehindOversizedChunk",
       [s](TempTree& t) { return ByHand(t, Riff(Chunk("data", s) + Chunk("LIST", "", 0xFFFFFFF0) + Chunk("fmt ", PcmFormat()))); }, kNotWave},
  };
}

class WaveCases : public ::testing::TestWithParam<WaveCase> {};

// Only CD audio is copied as it stands, and only its samples; the other kinds are walked too,
// so that a cut-short file is refused whatever its samples.
TEST_P(WaveCases, EachWavIsWalkedToItsSamples) {
  TempTree tree;
  const Made made = GetParam().make(tree);
  ASSERT_FALSE(made.file.empty());
  ScriptedInteraction interaction;
  WaveInfo info;
  const bool taken = ReadWaveInfo(made.file.string(), info, interaction);
  if (GetParam().box.empty()) {
    ASSERT_TRUE(taken) << ::testing::PrintToString(interaction.Texts());
    EXPECT_TRUE(interaction.boxes.empty());
    EXPECT_EQ(info.cdAudio, GetParam().cdAudio);
    // A file to be converted comes with no samples to compare, so the offset and size checks below
    // are for copied files only.
    if (!GetParam().cdAudio) return;
    ASSERT_FALSE(made.samples.empty());
    EXPECT_EQ(info.dataSize, made.samples.size());
    EXPECT_TRUE(ReadBytes(made.file, info.dataOffset, info.dataSize) == made.samples) << "data at " << info.dataOffset;
    // CD audio runs at 44100 frames of 4 bytes, 176400 bytes a second, so 4004 bytes last about
    // 0.0227 seconds.
    EXPECT_DOUBLE_EQ(info.seconds, static_cast<double>(made.samples.size()) / 176400.0);
  } else {
    EXPECT_FALSE(taken);
    // The whole list is compared, so a second box or one of another kind fails too.
    EXPECT_EQ(interaction.boxes, (std::vector<Box>{{Box::Kind::Error, "'" + made.file.string() + "'" + GetParam().box}}));
  }
}

// The case names become test names, which gtest wants unique and made of letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(Files, WaveCases, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<WaveCase>& param) { return param.param.name; });

TEST(ReadWaveInfo, WhatCannotBeOpenedAsAFileIsSaidSo) {
  TempTree tree;
  const fs::path missing = tree.Path() / "gone.wav";
  // On POSIX a folder can be opened for reading, so a successful open() alone doesn't prove that
  // the path is a file.
  const fs::path folder = tree.Folder("album.wav");
  const fs::path fifo = tree.Path() / "pipe.wav";
  // Nobody writes to this pipe, so a plain blocking open for reading would hang the test instead
  // of failing it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const fs::path& file : {missing, folder, fifo}) {
    ScriptedInteraction interaction;
    WaveInfo info;
    EXPECT_FALSE(ReadWaveInfo(file.string(), info, interaction));
    EXPECT_EQ(interaction.Texts(), std::vector<std::string>{"Can't open file '" + file.string() + "'."});
  }
}

TEST(ReadWaveLayout, ThrowsTheBoxTextForTheDescriptorsFile) {
  TempTree tree;
  // Holds 8 bytes of samples and promises 88208. The low rate shows that the missing time is
  // reckoned from the file's own format: at the CD rate the 88200 missing bytes would be 0.50
  // seconds, not 1.00.
  const fs::path file = tree.File("x.wav", Riff(Chunk("fmt ", PcmFormat(1, 2, 22050)) + Chunk("data", Samples(8), 88208)));
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  try {
    // The name is only for the message: the descriptor is open on x.wav, yet the text must say
    // named.wav.
    ReadWaveLayout(fd, "named.wav");
    ADD_FAILURE() << "a file cut short was taken";
  } catch (const AudioSourceError& error) {
    // A second of 22,050 Hz 16-bit stereo is missing.
    EXPECT_STREQ(error.what(),
                 "'named.wav' is cut short: its data chunk promises 88208 bytes of samples, the file holds 8; 88200 "
                 "bytes (1.00 seconds) are missing.");
  }
  close(fd);
}

}  // namespace
}  // namespace voluminar::test
