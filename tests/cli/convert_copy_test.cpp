// convert without a change copies the data track as it is: cmp-equal to what bchunk cuts from
// a cue/bin and to the track of an .nrg, and an .iso goes to raw sectors and back unchanged.
// An option that changes the file system rebuilds it and says so; info says which convert does.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "run_cli.h"
#include "support/ecma130_check.h"
#include "support/image_fixtures.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;
using test::RunCli;
using test::SectorFormat;
using Strings = std::vector<std::string>;
// Builds data tracks in several containers, converts them through RunCli and compares the result
// byte for byte with the blocks that went in. TrackBlocks supplies those blocks, and CueOf or the
// Be and Chunk helpers wrap them in a cue sheet or an NRG. Whether a conversion copied or rebuilt
// is read from its error output and confirmed by the bytes. bchunk serves as an independent second
// reader of the same pair.
constexpr auto npos = std::string::npos;
constexpr std::size_t kBlock = 2048;
// Part of the message on stderr that marks a copy; the tests look for it to tell a copy from a
// rebuild.
const char* const kCopied = "copied the data track sector for sector";

class ConvertCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip raised in SetUp also keeps the test body from running, so no test has to check for
    // the tools itself.
    if (test::RunCommand({"sh", "-c", "command -v genisoimage && command -v bchunk"}).exitCode != 0)
      GTEST_SKIP() << "genisoimage or bchunk is not installed (scripts/install-deps.sh)";
    test::MakeSampleTree(At("src"), true);
  }
  std::string At(const std::string& relative) const { return (tree_.Path() / relative).string(); }

  // A genisoimage image with blocks after its volume, as a ripped track has them: a copy keeps
  // them, a rebuild would not.
  std::string TrackBlocks(const Strings& options = {"-J", "-R"}) {
    // The 40 extra blocks are 81920 bytes. i * 7 repeats every 256 bytes, so on its own it would
    // make all blocks alike; adding i / kBlock shifts each by one. Block 0 begins 0, 7, 14 and
    // block 1 begins 1, 8, 15, so a block lost or out of place shows in the comparison.
    test::Genisoimage(options, At("src"), At("made.iso"));
    std::string blocks = test::ReadFileBytes(At("made.iso"));
    for (std::size_t i = 0; i < 40 * kBlock; ++i) blocks += static_cast<char>(i * 7 + i / kBlock);
    // The blocks live on in memory only. CtrlCDuringCopyLeavesNoImage lists the folder's exact
    // contents and would fail on a leftover made.iso.
    fs::remove(At("made.iso"));
    return blocks;
  }

  // What bchunk cuts as track 1 of the pair, with its default options.
  std::string Bchunk(const std::string& bin, const std::string& cue) {
    // bchunk appends a two-digit track number and an extension to the base name, hence
    // bchunk01.iso. The check is an EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    const auto cut = test::RunCommand({"bchunk", bin, cue, At("bchunk")});
    EXPECT_EQ(cut.exitCode, 0) << cut.Describe();
    return test::ReadFileBytes(At("bchunk01.iso"));
  }

  test::TempTree tree_;
};

// The sheet names the bin without a folder, so the bin has to lie beside the cue.
std::string CueOf(const std::string& bin, const std::string& mode) {
  return "FILE \"" + bin + "\" BINARY\n  TRACK 01 " + mode + "\n    INDEX 01 00:00:00\n";
}

TEST_F(ConvertCopyTest, BinCueTrackComesOutAsBchunkCutsIt) {
  const std::string blocks = TrackBlocks();
  struct Case {
    const char* mode;
    SectorFormat format;
  };
  // The two modes keep the 2048 data bytes at different places in the raw sector: 16 bytes in for
  // Mode 1, 24 for Mode 2 Form 1, whose subheader takes 8 more.
  for (const Case& c : {Case{"MODE1/2352", SectorFormat::Mode1Raw}, Case{"MODE2/2352", SectorFormat::Mode2Form1}}) {
    SCOPED_TRACE(c.mode);
    // Both rounds use the same name, so the first round's bin is removed before the second is
    // written.
    fs::remove(At("game.bin"));
    test::WriteSectors(At("game.bin"), 0, c.format, blocks);
    test::WriteFileBytes(At("game.cue"), CueOf("game.bin", c.mode));
    const std::string cut = Bchunk(At("game.bin"), At("game.cue"));

    const auto converted = RunCli({"convert", At("game.cue"), At("game.iso")});
    ASSERT_EQ(converted.status, 0) << converted.err;
    EXPECT_NE(converted.err.find(kCopied), npos) << converted.err;
    // EXPECT_TRUE on the comparison, rather than EXPECT_EQ, keeps a mismatch from printing whole
    // images into the log.
    EXPECT_TRUE(test::ReadFileBytes(At("game.iso")) == cut) << "not bchunk's bytes";
    // Ties bchunk's output to the original blocks, so the check above cannot pass on two outputs
    // that are wrong in the same way.
    EXPECT_TRUE(cut == blocks);
  }
}

// The raw sectors are checked by the ECMA-130 syndromes, not by our encoder again.
TEST_F(ConvertCopyTest, IsoGoesToRawSectorsAndBackUnchanged) {
  const std::string blocks = TrackBlocks();
  test::WriteFileBytes(At("disc.iso"), blocks);
  const auto raw = RunCli({"convert", At("disc.iso"), At("disc.cue")});
  ASSERT_EQ(raw.status, 0) << raw.err;
  EXPECT_NE(raw.err.find(kCopied), npos) << raw.err;
  EXPECT_NE(test::ReadFileBytes(At("disc.cue")).find("TRACK 01 MODE1/2352"), npos);
  const std::string sectors = test::ReadFileBytes(At("disc.bin"));
  // Each 2048-byte block becomes one 2352-byte sector: 10 blocks, 20480 bytes, give 23520.
  ASSERT_EQ(sectors.size(), blocks.size() / kBlock * 2352);
  for (std::size_t at = 0; at < sectors.size(); at += 2352) {
    const auto* sector = reinterpret_cast<const uint8_t*>(sectors.data() + at);
    ASSERT_EQ(test::CheckRawSector(sector), "") << "sector " << at / 2352;
    // The data follows 12 sync bytes and a 4-byte header. For sector 3, at 7056, the bytes from
    // 7072 are compared with the blocks from 6144.
    ASSERT_EQ(sectors.compare(at + 16, kBlock, blocks, at / 2352 * kBlock, kBlock), 0) << "sector " << at / 2352;
  }
  EXPECT_TRUE(Bchunk(At("disc.bin"), At("disc.cue")) == blocks);

  // The way back starts from the cue written above, so it also shows that convert reads its own
  // sheets.
  const auto back = RunCli({"convert", At("disc.cue"), At("back.iso")});
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_TRUE(test::ReadFileBytes(At("back.iso")) == blocks);
  const auto again = RunCli({"convert", At("back.iso"), At("again.iso")});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(test::ReadFileBytes(At("again.iso")) == blocks);
}

// Writes the value with its highest byte first: Be(2352, 4) gives 00 00 09 30.
std::string Be(uint64_t value, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>(value >> (8 * i));
  return out;
}
// The length counts the body alone, not the 8 bytes of id and length in front. Chunk("SINF", Be(1,
// 4)) is therefore 12 bytes long and states a length of 4.
std::string Chunk(const std::string& id, const std::string& body) { return id + Be(body.size(), 4) + body; }

// A track-at-once NRG (second version) of one MODE1/2352 track behind a few bytes of the file's own.
TEST_F(ConvertCopyTest, NrgTrackComesOutAsItIs) {
  const std::string blocks = TrackBlocks();
  test::WriteSectors(At("track.raw"), 0, SectorFormat::Mode1Raw, blocks);
  // 9408 bytes in front of the track make its offset matter: a reader that started at the
  // beginning of the file would return 0x5A bytes instead of the track.
  const std::string lead(4 * 2352, '\x5A');
  const std::string track = test::ReadFileBytes(At("track.raw"));
  // The entry is 32 bytes: two 8-byte numbers, the track's offset and length in the file, then
  // four 4-byte ones.
  const std::string entry = Be(lead.size(), 8) + Be(track.size(), 8) + Be(0x05, 4) + Be(0, 4) + Be(0, 4) +
                            Be(track.size() / 2352, 4);
  const std::string table = Chunk("ETN2", entry) + Chunk("SINF", Be(1, 4)) + Chunk("MTYP", Be(1, 4)) + Chunk("END!", "");
  // The last 12 bytes lead to the table: after "NER5" comes its offset, lead plus track, which is
  // where the first chunk starts. Anything put between track and table would have to be added to
  // that sum.
  test::WriteFileBytes(At("disc.nrg"), lead + track + table + "NER5" + Be(lead.size() + track.size(), 8));

  const auto converted = RunCli({"convert", At("disc.nrg"), At("disc.iso")});
  ASSERT_EQ(converted.status, 0) << converted.err;
  EXPECT_NE(converted.err.find(kCopied), npos) << converted.err;
  EXPECT_TRUE(test::ReadFileBytes(At("disc.iso")) == blocks);
}

// A second session's track counts its blocks from the disc's start: alone it is no image.
TEST_F(ConvertCopyTest, InfoSaysWhichConvertDoes) {
  test::Genisoimage({}, At("src"), At("first.iso"));
  std::string first = test::ReadFileBytes(At("first.iso"));
  constexpr std::size_t kSecondAt = 1000;
  // Makes sure the resize below pads the first image up to block 1000 and does not cut it off.
  ASSERT_LT(first.size(), kSecondAt * kBlock);
  first.resize(kSecondAt * kBlock);
  // -C gives the start of the last session and of the new one, so genisoimage numbers this image's
  // blocks from 1000. That matches its place in two.bin, where it follows 1000 blocks of 2048
  // bytes.
  const auto second = test::RunCommand({"genisoimage", "-quiet", "-C", "0," + std::to_string(kSecondAt), "-o",
                                        At("second.iso"), At("src")});
  ASSERT_EQ(second.exitCode, 0) << second.Describe();
  test::WriteFileBytes(At("two.bin"), first + test::ReadFileBytes(At("second.iso")));
  // Block 1000 lies 13 seconds and 25 frames into the file, at 75 frames a second.
  test::WriteFileBytes(At("two.cue"), "FILE \"two.bin\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"
                                      "  TRACK 02 MODE1/2048\n    INDEX 01 " + test::MsfText(kSecondAt) + "\n");
  const std::string copies = "Convert:         copies the data track sector for sector\n";
  // The text stops before the end of the line, so only the start of the reason is compared;
  // `copies` ends in a newline and pins its whole line.
  const std::string rebuilds = "Convert:         rebuilds the file system (because the data track's block numbers "
                               "count from a point in front of its first sector";
  struct Case {
    Strings arguments;
    std::string line;
  };
  for (const Case& c : {Case{{At("first.iso")}, copies}, Case{{At("two.cue"), "--track", "1"}, copies},
                        Case{{At("two.cue"), "--track", "2"}, rebuilds}}) {
    SCOPED_TRACE(c.arguments.back());
    Strings arguments{"info"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const auto shown = RunCli(arguments);
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find(c.line), npos) << shown.out;
  }

  const auto converted = RunCli({"convert", At("two.cue"), At("session2.iso"), "--track", "2"});
  ASSERT_EQ(converted.status, 0) << converted.err;
  EXPECT_NE(converted.err.find("rebuilding the file system: the data track's block numbers count"), npos)
      << converted.err;
  // Both sessions were made from the same folder, so the rebuilt second one must list like the
  // first image.
  const auto listed = RunCli({"ls", At("session2.iso")});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, RunCli({"ls", At("first.iso")}).out);
}

// An option rebuilds only when it changes what IN holds; otherwise the copy is IN's bytes.
TEST_F(ConvertCopyTest, OptionThatChangesTheFileSystemRebuilds) {
  // plain.iso holds Joliet only, udf.iso Joliet, Rock Ridge and UDF. The same option can therefore
  // change one and leave the other as it is: --udf rebuilds plain.iso but copies udf.iso.
  const std::string plain = TrackBlocks({"-J"});
  test::WriteFileBytes(At("plain.iso"), plain);
  const std::string udf = TrackBlocks({"-J", "-R", "-udf"});
  test::WriteFileBytes(At("udf.iso"), udf);
  struct Case {
    std::string input;
    Strings options;
    std::string rebuilding;  // empty: copied
  };
  const std::vector<Case> cases = {
      {"plain.iso", {"--udf"}, "--udf adds a UDF bridge"},
      {"plain.iso", {"--rock-ridge"}, "--rock-ridge adds Rock Ridge"},
      {"plain.iso", {"--rebuild"}, "--rebuild asks for it"},
      {"udf.iso", {"--no-udf"}, "--no-udf leaves the UDF bridge out"},
      {"udf.iso", {"--no-rock-ridge"}, "--no-rock-ridge leaves Rock Ridge out"},
      {"plain.iso", {"--no-udf", "--no-rock-ridge", "--ignore-errors"}, ""},
      {"udf.iso", {"--udf", "--rock-ridge"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input + " " + c.options.front());
    Strings arguments{"convert", At(c.input), At("out.iso")};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const auto converted = RunCli(arguments);
    ASSERT_EQ(converted.status, 0) << converted.err;
    // The message and the bytes have to agree: a copy equals its input, while a rebuild must
    // differ from it, if only because it drops the 40 blocks after the volume.
    const bool copy = c.rebuilding.empty();
    EXPECT_EQ(converted.err.find(kCopied) != npos, copy) << converted.err;
    if (!copy) {
      EXPECT_NE(converted.err.find("rebuilding the file system: " + c.rebuilding), npos) << converted.err;
    }
    EXPECT_EQ(test::ReadFileBytes(At("out.iso")) == test::ReadFileBytes(At(c.input)), copy);
  }
}

TEST_F(ConvertCopyTest, CtrlCDuringCopyLeavesNoImage) {
  // 128 MiB of raw sectors, long enough to copy that the Ctrl-C lands in it.
  std::string blocks = TrackBlocks();
  // 134217728 / 2352 gives 57065 whole sectors, so the blocks grow to 57065 * 2048 = 116869120
  // bytes, the new part filled with zeros.
  blocks.resize((128u << 20) / 2352 * kBlock);
  test::WriteSectors(At("big.bin"), 0, SectorFormat::Mode1Raw, blocks);
  test::WriteFileBytes(At("big.cue"), CueOf("big.bin", "MODE1/2352"));
  const auto result = RunCli({"convert", At("big.cue"), At("out.iso")}, "Copying the data track sector for sector\n");
  // 130 is the shell's convention for a program ended by Ctrl-C: 128 plus SIGINT's number, 2.
  EXPECT_EQ(result.status, 130) << result.err;
  EXPECT_NE(result.err.find("stopped; no image was written"), npos) << result.err;
  // Comparing the whole folder also catches a partial file under another name, which a check for
  // out.iso alone would miss. The names are sorted because directory_iterator gives them in no
  // particular order.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(tree_.Path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (Strings{"big.bin", "big.cue", "src"}));
}

}  // namespace
}  // namespace voluminar
