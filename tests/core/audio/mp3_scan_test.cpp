/*
 * Checks three layers of MP3 recognition against tables of expected values: decoding one 32-bit
 * frame header, working out a frame's length, and classifying a whole file. Header cases go
 * through DecodeFrameHeader and IsValidFrame. File cases each build their input in a fresh
 * TempTree, either with a real encoder or byte by byte from Be32, Frames and Id3v2Tag, and hand
 * its path to ScanMp3. A last test scans a long run of zeros to see how often the search gives way
 * to the window.
 */
#include "core/audio/mp3_scan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/audio_fixtures.h"
#include "support/scripted_interaction.h"
#include "support/temp_tree.h"

namespace voluminar::test {
namespace {

namespace fs = std::filesystem;

// The first two fields are the input; the rest is what the call must leave in the info, for
// refused headers too. A reserved layer still reports its version and sample rate, while a
// reserved version or a lost sync leaves zeros.
struct HeaderCase {
  uint32_t header;
  // Feeds the duration, which is cut to whole seconds: 80,000 bytes at 112 kbit/s are 640,000 /
  // 112,000 = 5.7, so 5 is expected.
  uint32_t fileSize;
  bool valid;
  int version, layer, sampleRate, bitrate, noCrc, padding, frameLength, duration;
};

class FrameHeaders : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(FrameHeaders, DecodeByTheStandardsTables) {
  const HeaderCase& c = GetParam();
  TMp3Info info;
  info.FileSize = c.fileSize;
  info.Duration = 7;  // left from an earlier header: cleared first
  EXPECT_EQ(DecodeFrameHeader(c.header, info), c.valid);
  // The size has to survive the clearing that wipes the old duration, since the new duration is
  // worked out from it.
  EXPECT_EQ(info.FileSize, c.fileSize);
  EXPECT_EQ(info.Version, c.version);
  EXPECT_EQ(info.Layer, c.layer);
  EXPECT_EQ(info.SampleRate, static_cast<uint32_t>(c.sampleRate));
  EXPECT_EQ(info.Bitrate, static_cast<uint32_t>(c.bitrate));
  EXPECT_EQ(info.NoCrc, c.noCrc);
  EXPECT_EQ(info.Padding, c.padding);
  // Lengths are rounded down before padding is added: 144 * 128,000 / 44,100 = 417.96 gives 417,
  // and 418 with the padding byte.
  EXPECT_EQ(info.FrameLength, c.frameLength);
  EXPECT_EQ(info.Duration, c.duration);
  // IsValidFrame sees only the decoded fields, so it has to reach the same verdict as the decoder,
  // including for the 5-byte file whose header is itself sound.
  EXPECT_EQ(IsValidFrame(info), c.valid);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, FrameHeaders,
    ::testing::Values(
        // 4,000,000 bytes of MPEG-1 layer III at 128 kbit/s, 44.1 kHz: 250 seconds.
        HeaderCase{0xFFFB9000, 4'000'000, true, 1, 3, 44100, 128, 1, 0, 417, 250},
        HeaderCase{0xFFFB9200, 4'000'000, true, 1, 3, 44100, 128, 1, 1, 418, 250},
        HeaderCase{0xFFFA9000, 1000, true, 1, 3, 44100, 128, 0, 0, 417, 0},      // with CRC
        HeaderCase{0xFFFDA400, 240'000, true, 1, 2, 48000, 192, 1, 0, 576, 10},  // MPEG-1 layer II
        HeaderCase{0xFFFFC200, 48'000, true, 1, 1, 44100, 384, 1, 1, 420, 1},    // MPEG-1 layer I, padded
        HeaderCase{0xFFF38000, 80'000, true, 2, 3, 22050, 64, 1, 0, 208, 10},    // MPEG-2 layer III
        HeaderCase{0xFFF5B000, 80'000, true, 2, 2, 22050, 112, 1, 0, 731, 5},    // MPEG-2 layer II
        HeaderCase{0xFFE31800, 10'000, true, 3, 3, 8000, 8, 1, 0, 72, 10},       // MPEG-2.5 layer III
        HeaderCase{0xFFFB9000, 5, false, 1, 3, 44100, 128, 1, 0, 417, 0},        // file too small
        HeaderCase{0xFFEB9000, 1000, false, 0, 0, 0, 0, 0, 0, 0, 0},             // reserved version
        HeaderCase{0xFFF99000, 1000, false, 1, 0, 44100, 0, 1, 0, 0, 0},         // reserved layer
        HeaderCase{0xFFFBF000, 1000, false, 1, 3, 44100, 0, 1, 0, 0, 0},         // bit rate index 15
        HeaderCase{0xFFFB0000, 1000, false, 1, 3, 44100, 0, 1, 0, 0, 0},         // free format
        HeaderCase{0xFFFB9C00, 1000, false, 1, 3, 0, 128, 1, 0, 0, 0},           // sample rate index 3
        HeaderCase{0xFFDB9000, 1000, false, 0, 0, 0, 0, 0, 0, 0, 0}));           // no sync

TEST(FrameLength, LayerIsSlotsLayerIiAndIiiBytesAndMpeg2LayerIiiHalfFrames) {
  EXPECT_EQ(FrameLength(1, 48000, 32, 0), 32);
  EXPECT_EQ(FrameLength(2, 32000, 384, 1), 1729);
  EXPECT_EQ(FrameLength(3, 32000, 320, 0), 1440);
  // MPEG-2 layer III frames carry half the samples, so the factor is 72 instead of 144: 72 *
  // 160,000 / 24,000 = 480. Layer II at the same rates keeps 144 and gives 960.
  EXPECT_EQ(FrameLength(3, 24000, 160, 0), 480);
  EXPECT_EQ(FrameLength(2, 24000, 160, 0), 960);
  // A sample rate of 0 comes from a reserved index and must give 0, not a division by zero.
  EXPECT_EQ(FrameLength(3, 0, 128, 0), 0);
}

// High byte first, as a frame header stands in a file: 0xFFFB9000 becomes FF FB 90 00.
std::string Be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// count frames of the header, each of its length, their bodies zero.
std::string Frames(uint32_t header, int frameLength, int count) {
  std::string bytes;
  // The length includes the 4 header bytes, so a 417-byte frame gets 413 zeros. A frameLength
  // below 4 would wrap round to a huge size.
  for (int i = 0; i < count; ++i) bytes += Be32(header) + std::string(static_cast<std::size_t>(frameLength) - 4, '\0');
  return bytes;
}

// An ID3v2.3 tag of size bytes in all, its syncsafe size in the header.
std::string Id3v2Tag(std::size_t size, const std::string& fill) {
  // The size field leaves out the 10-byte tag header, so size must be at least 10.
  const std::size_t body = size - 10;
  // The explicit length keeps the zero bytes, at which a plain C string would end.
  std::string tag = std::string("ID3\x03\x00\x00", 6);
  // Four groups of 7 bits, highest first, with the top bit of each byte clear: a body of 99,990
  // bytes is written as 00 06 0D 16.
  for (int shift = 21; shift >= 0; shift -= 7) tag += static_cast<char>((body >> shift) & 0x7F);
  while (tag.size() < size) tag += fill;
  // The last copy of fill may overshoot and is cut off here. An empty fill would keep the loop
  // above from ending.
  tag.resize(size);
  return tag;
}

struct ScanCase {
  std::string name;
  std::function<fs::path(TempTree&)> make;
  // What ScanMp3 returns: -1 for a path that is missing or no regular file, 0 for nothing known, 1
  // for an M3U list, 2 for marked MP3 data, 3 for frames, 4 for a PLS list.
  int result;
  int sampleRate;  // of the frame found, when result is 3
  int bitrate;
};

const uint32_t kL3At128 = 0xFFFB9000;  // MPEG-1 layer III, 128 kbit/s, 44.1 kHz: 417 bytes
// Differs from the other header in both rates, so the result tells which of the two kinds of frame
// the scan settled on.
const uint32_t kL3At64Of22k = 0xFFF38000;  // MPEG-2 layer III, 64 kbit/s, 22.05 kHz: 208 bytes

// The names become test names, so they must be unique and hold only letters and digits. In the
// marked cases the first byte acts as a length: 7 and 10 are accepted before the seven-letter
// mark, 6 is not.
std::vector<ScanCase> ScanCases() {
  return {
      {"LameCbr", [](TempTree& t) { return MakeMp3(t.Path() / "a.mp3", 1.0, 44100, 2, {"-b", "128"}); }, 3, 44100, 128},
      {"Lame22kMono", [](TempTree& t) { return MakeMp3(t.Path() / "a.mp3", 1.0, 22050, 1, {"-b", "32"}); }, 3, 22050, 32},
      {"LameAfterLongTag",
       [](TempTree& t) {
         return MakeMp3(t.Path() / "a.mp3", 1.0, 44100, 2, {"-b", "128", "--id3v2-only", "--tc", std::string(100'000, 'x')});
       }, 3, 44100, 128},
      // Inside the 100,000-byte tag stand frame headers of another kind, a frame apart: they
      // are no audio.
      {"FalseFramesInsideTag",
       [](TempTree& t) {
         return t.File("a.mp3", Id3v2Tag(100'000, Frames(kL3At128, 417, 1)) + Frames(kL3At64Of22k, 208, 20));
       }, 3, 22050, 64},
      {"FramesAfterJunk",
       [](TempTree& t) { return t.File("a.mp3", std::string(5000, 'j') + "\xFF\xFB" + Frames(kL3At128, 417, 3)); }, 3, 44100, 128},
      {"TagSizeRunsPastTheEnd",
       [](TempTree& t) { return t.File("a.mp3", Id3v2Tag(1'000'000, "x").substr(0, 10) + Frames(kL3At128, 417, 2)); }, 3, 44100, 128},
      {"OneFrameOnly", [](TempTree& t) { return t.File("a.mp3", Frames(kL3At128, 417, 1) + std::string(500, '\0')); }, 0, 0, 0},
      {"FrameRunsPastTheEnd", [](TempTree& t) { return t.File("a.mp3", Frames(kL3At128, 417, 1).substr(0, 300)); }, 0, 0, 0},
      {"FourBytesOnly", [](TempTree& t) { return t.File("a.mp3", Be32(kL3At128)); }, 0, 0, 0},
      {"Text", [](TempTree& t) { return t.File("a.mp3", std::string(3000, 't')); }, 0, 0, 0},
      {"MarkedMp3Data", [](TempTree& t) { return t.File("a.mp3", "\x07MP3DATA and more"); }, 2, 0, 0},
      {"MarkedLowerCase", [](TempTree& t) { return t.File("a.dat", "\x0Amp3data..." + Frames(kL3At128, 417, 2)); }, 2, 0, 0},
      {"MarkTooShort", [](TempTree& t) { return t.File("a.mp3", "\x06MP3DATA and more"); }, 0, 0, 0},
      {"MarkIsTheWholeFile", [](TempTree& t) { return t.File("a.mp3", "\x07MP3DATA.."); }, 0, 0, 0},
      {"M3uPlaylist", [](TempTree& t) { return t.File("list.M3U", "a.mp3\nb.mp3\n"); }, 1, 0, 0},
      {"PlsPlaylist", [](TempTree& t) { return t.File("list.pls", "[playlist]\nFile1=a.mp3\n"); }, 4, 0, 0},
      {"FramesWinOverPlaylistName", [](TempTree& t) { return t.File("list.m3u", Frames(kL3At128, 417, 2)); }, 3, 44100, 128},
      {"Missing", [](TempTree& t) { return t.Path() / "gone.mp3"; }, -1, 0, 0},
      {"Folder", [](TempTree& t) { return t.Folder("album.mp3"); }, -1, 0, 0},
      {"Fifo",
       [](TempTree& t) {
         const fs::path fifo = t.Path() / "pipe.mp3";
         // Nothing writes to this pipe, and a plain blocking open for reading would wait for a
         // writer, so a scan that opens it that way hangs here.
         EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
         return fifo;
       }, -1, 0, 0},
  };
}

class ScanFiles : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanFiles, TwoFramesInARowMakeAnMp3) {
  TempTree tree;
  const fs::path file = GetParam().make(tree);
  ASSERT_FALSE(file.empty());
  TMp3Info info;
  EXPECT_EQ(ScanMp3(file.string(), info), GetParam().result);
  // Only a file recognised by its frames has rates to compare; for the other results the table's
  // zeros are placeholders.
  if (GetParam().result == kMp3Frames) {
    EXPECT_EQ(info.SampleRate, static_cast<uint32_t>(GetParam().sampleRate));
    EXPECT_EQ(info.Bitrate, static_cast<uint32_t>(GetParam().bitrate));
    EXPECT_EQ(info.FileSize, fs::file_size(file));
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ScanFiles, ::testing::ValuesIn(ScanCases()),
                         [](const ::testing::TestParamInfo<ScanCase>& param) { return param.param.name; });

TEST(ScanMp3, LongSearchLetsTheWindowBreatheNowAndThenNotPerByte) {
  TempTree tree;
  const fs::path file = tree.File("a.mp3", std::string(2'000'000, '\0') + Frames(kL3At128, 417, 2));
  ScriptedInteraction interaction;
  TMp3Info info;
  EXPECT_EQ(ScanMp3(file.string(), info, &interaction), kMp3Frames);
  EXPECT_GT(interaction.eventPumps, 0);
  // Under 2,000 pumps for some 2,000,000 bytes means more than 1,000 bytes searched per pump on
  // average.
  EXPECT_LT(interaction.eventPumps, 2'000);
}

}  // namespace
}  // namespace voluminar::test
