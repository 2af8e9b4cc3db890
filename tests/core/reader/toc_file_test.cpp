/*
 * Checks that .toc text opens as the expected tracks, or is refused with the exact message
 * expected. Two tables of cases drive most of it: each case's text is written to x.toc beside a
 * data file of known size, and one project opens it. For accepted text, the project's tracks are
 * flattened into tuples and compared with numbers worked out by hand, then with what a second
 * project reads from toc2cue's own conversion. The data file must exist before the .toc is opened,
 * because lengths left out of the text come from its size.
 */
#include "core/reader/toc_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "core/model/cindervale.h"
#include "support/run_command.h"
#include "support/scripted_interaction.h"
#include "support/temp_tree.h"

namespace voluminar::test {
namespace {

// Bytes in a raw sector. At 75 sectors a second, 00:04:00 is 300 sectors or 705600 bytes, the
// offset that several cases write out.
constexpr uint64_t kRaw = 2352;

// Mode, byte of INDEX 01 in the data file, sectors, gap in the file, gap of zeros.
using Placed = std::tuple<int, uint64_t, int, int, int>;

// Flattens the tracks into tuples, so that one EXPECT_EQ compares count, order and every placed
// field at once.
std::vector<Placed> PlacedTracks(const TCindervale& project) {
  std::vector<Placed> placed;
  for (const auto& t : project.FTracks) placed.emplace_back(t->Mode, t->FileOffset, t->Length, t->Pregap, t->PregapNotInFile);
  return placed;
}

// The order of the members matters: project is built on interaction, so interaction is declared
// first and destroyed last.
class TocFileTest : public ::testing::Test {
 protected:
  TempTree tree;
  ScriptedInteraction interaction;
  TCindervale project{interaction};

  // Creates the file empty, then grows it to size, which fills it with zeros. Placing tracks needs
  // the size, not the content.
  void DataFile(const std::string& name, uint64_t size) { std::filesystem::resize_file(tree.File(name, ""), size); }

  // The .toc goes in through OpenCueSheet, the same call that later reads toc2cue's cue sheet. The
  // result is false when the text is refused.
  bool Open(const std::string& text) {
    tree.File("x.toc", text);
    return project.OpenCueSheet((tree.Path() / "x.toc").string());
  }
};

// Track lists as cdrdao writes them (read-cd) and by hand from its manual, each read as
// toc2cue turns it into a cue sheet: that sheet, read by our cue reader, places the same
// tracks at the same bytes.
struct TocCase {
  const char* name;
  std::string toc;
  std::vector<Placed> tracks;
  bool toc2cue = true;  // toc2cue converts it
};

// Offsets and lengths follow from a data file of 600 raw sectors. In GapInTheFileAsStart the
// second track's piece begins at sector 150 and START lies 30 sectors in, so INDEX 01 is at sector
// 180 with 150 - 30 = 120 sectors left; the third track gives no length and runs from sector 300
// to 600. 44100 samples of 4 bytes are 176400 bytes, or 75 sectors. Cooked blocks change the sums:
// 75 * 2048 = 153600, and 75 * 2336 more gives 328800.
const TocCase kReadCases[] = {
    {"DataTrackThenAudioWithGapOfZeros",
     "CD_ROM\n// Track 1\nTRACK MODE1_RAW\nNO COPY\nDATAFILE \"x.bin\" 00:04:00 // length in bytes: 705600\n\n"
     "// Track 2\nTRACK AUDIO\nNO COPY\nNO PRE_EMPHASIS\nTWO_CHANNEL_AUDIO\nSILENCE 00:02:00\nSTART\n"
     "FILE \"x.bin\" #705600 0 00:04:00\n",
     {{kModeMode1_2352, 0, 300, 0, 0}, {kModeAudio, 705600, 300, 0, 150}}},
    {"GapInTheFileAsStart",
     "CD_DA\nCATALOG \"0000000000000\"\nTRACK AUDIO\nISRC \"DEXXX9800001\"\nFILE \"x.bin\" 0 00:02:00\n"
     "TRACK AUDIO\nCD_TEXT { LANGUAGE 0 { TITLE \"A {braced} title\" } }\nFILE \"x.bin\" 00:02:00 00:02:00\n"
     "START 00:00:30\nINDEX 00:01:00\nTRACK AUDIO\nFILE \"x.bin\" 00:04:00\n",
     {{kModeAudio, 0, 150, 0, 0}, {kModeAudio, 150 * kRaw + 30 * kRaw, 120, 30, 0}, {kModeAudio, 300 * kRaw, 300, 0, 0}}},
    {"PregapStatement",
     "CD_ROM_XA\nTRACK MODE1_RAW\nDATAFILE \"x.bin\" 00:04:00\nTRACK MODE2_RAW\nPREGAP 00:02:00\n"
     "DATAFILE \"x.bin\" #705600 00:04:00\n",
     {{kModeMode1_2352, 0, 300, 0, 0}, {kModeMode2_2352, 705600, 300, 0, 150}}},
    {"CookedBlocksOfEachSize",
     "TRACK MODE1\nDATAFILE \"x.bin\" 00:01:00\nTRACK MODE2_FORM_MIX\nDATAFILE \"x.bin\" #153600 00:01:00\n"
     "TRACK MODE2\nDATAFILE \"x.bin\" #328800 00:01:00\n",
     {{kModeMode1_2048, 0, 75, 0, 0}, {kModeMode2_2336, 153600, 75, 0, 0}, {kModeMode2_2336, 328800, 75, 0, 0}},
     false},
    {"SamplesAndBytesAsLengths",
     "TRACK AUDIO\nFILE \"x.bin\" 0 44100\nTRACK AUDIO\nAUDIOFILE \"x.bin\" 44100\n",
     {{kModeAudio, 0, 75, 0, 0}, {kModeAudio, 75 * kRaw, 525, 0, 0}}},
    // Pieces of one file that follow each other are one run; zeros after the data are a gap
    // no file holds, as a cue sheet's POSTGAP.
    {"PiecesInARowAndZerosAfter",
     "TRACK MODE1_RAW\nDATAFILE \"x.bin\" 00:01:00\nDATAFILE \"x.bin\" #176400 00:01:00\nZERO MODE1_RAW 00:02:00\n"
     "TRACK AUDIO\nFILE \"x.bin\" 00:02:00\n",
     {{kModeMode1_2352, 0, 150, 0, 0}, {kModeAudio, 150 * kRaw, 450, 0, 0}},
     false},
};

class TocReadTest : public TocFileTest, public testing::WithParamInterface<TocCase> {};

TEST_P(TocReadTest, PlacesTracksAsToc2cueDoes) {
  const TocCase& c = GetParam();
  // 600 sectors are 1411200 bytes. A track without a length takes what is left of them, so another
  // size here would change the expected lengths.
  DataFile("x.bin", 600 * kRaw);
  ASSERT_TRUE(Open(c.toc)) << testing::PrintToString(interaction.Texts());
  // Accepted text must open without a message of any kind, warnings included.
  EXPECT_TRUE(interaction.boxes.empty());
  EXPECT_EQ(PlacedTracks(project), c.tracks);
  for (const auto& track : project.FTracks) EXPECT_EQ(track->DataFile, (tree.Path() / "x.bin").string());
  // Cases marked as not convertible end here, with the hand-computed placement as their only
  // check.
  if (!c.toc2cue) return;
  const CommandResult run = RunCommand({"toc2cue", "x.toc", "x.cue"}, tree.Path());
  // Exit code 127 is the shell's convention for a command that was not found. The checks above
  // have already run by then, so a machine without the tool still tests the reader itself.
  if (run.exitCode == 127) GTEST_SKIP() << "toc2cue (package cdrdao) is not installed";
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  // A fresh project, so that no track of the .toc can be mistaken for one of the cue sheet.
  TCindervale fromCue(interaction);
  ASSERT_TRUE(fromCue.OpenCueSheet((tree.Path() / "x.cue").string())) << testing::PrintToString(interaction.Texts());
  EXPECT_EQ(PlacedTracks(fromCue), c.tracks) << "as toc2cue's cue sheet places them";
}

// The case's name becomes part of the test's name, so it must be unique within the table and hold
// only letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, TocReadTest, testing::ValuesIn(kReadCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(TocFileTest, OpensAsAnImageWithItsTree) {
  // A .toc whose one track is plain 2048-byte blocks; the tree is whatever they hold.
  DataFile("x.bin", 300 * 2048);
  // Neither start nor length is given, so the track covers the whole file: 614400 / 2048 = 300
  // blocks.
  tree.File("x.toc", "CD_ROM\nTRACK MODE1\nDATAFILE \"x.bin\"\n");
  project.OpenImage((tree.Path() / "x.toc").string());
  // The two names stay apart: the data file is the one the statement names, the image file is the
  // .toc that was opened.
  EXPECT_EQ(project.FDataFile, (tree.Path() / "x.bin").string());
  EXPECT_EQ(project.FImageFile, (tree.Path() / "x.toc").string());
  ASSERT_EQ(project.FTracks.size(), 1u);
  EXPECT_EQ(project.FTracks[0]->Length, 300);
}

// box is the message after its "Operation aborted" line, compared whole and not searched for a
// part.
struct RefusedToc {
  const char* name;
  std::string toc;
  std::string box;
};

// Ends the messages for tracks that this reader does not take, not those for mistakes in the text.
// It must stay above kRefused, which joins it into its strings at start-up: objects of one source
// file are initialised in the order of their definitions.
const std::string kWayOut = "; toc2cue turns a .toc file into a cue sheet where it can";

// A fault in one statement quotes that statement's line, while a fault in the track as a whole
// quotes its TRACK line. Some cases sit right on a limit: in StartPastTheData, START 00:01:00 is
// sector 75 of a track of 75 sectors, and 60 is the first value refused as seconds. HugeNumber has
// twenty nines, more than 64 bits can hold.
const RefusedToc kRefused[] = {
    {"FormTwoTrack", "TRACK MODE2_FORM2\nDATAFILE \"x.bin\"\n",
     "line 1: \"TRACK MODE2_FORM2\": MODE2_FORM2 tracks are not read" + kWayOut},
    {"SubChannelData", "TRACK MODE1 RW_RAW\nDATAFILE \"x.bin\"\n",
     "line 1: \"TRACK MODE1 RW_RAW\": tracks with sub-channel data are not read" + kWayOut},
    {"ZerosInsideTheData", "TRACK AUDIO\nSILENCE 00:02:00\nFILE \"x.bin\" 0\n",
     "line 1: \"TRACK AUDIO\": track 01 has zeros inside its data (START does not stand where they end)" + kWayOut},
    {"TwoPlaces", "TRACK AUDIO\nFILE \"x.bin\" 0 00:01:00\nFILE \"x.bin\" 00:03:00\n",
     "line 1: \"TRACK AUDIO\": track 01 takes its data from more than one place" + kWayOut},
    {"Fifo", "TRACK AUDIO\nFIFO \"/tmp/f\" 1000\n",
     "line 2: \"FIFO \"/tmp/f\" 1000\": a track read from a FIFO has no data file to open" + kWayOut},
    {"NoData", "TRACK AUDIO\nSILENCE 00:02:00\n", "line 1: \"TRACK AUDIO\": track 01 has no data file" + kWayOut},
    {"StartPastTheData", "TRACK AUDIO\nFILE \"x.bin\" 0 00:01:00\nSTART 00:01:00\n",
     "line 1: \"TRACK AUDIO\": track 01's START lies at or past the end of its data"},
    {"DataPastTheFile", "TRACK MODE1\nDATAFILE \"x.bin\" #0 99:00:00\n",
     "line 2: \"DATAFILE \"x.bin\" #0 99:00:00\": the data run past the end of the file (1411200 bytes)"},
    {"OffsetPastTheFile", "TRACK MODE1\nDATAFILE \"x.bin\" #99999999\n",
     "line 2: \"DATAFILE \"x.bin\" #99999999\": the data begin at byte 99999999, past the end of the file (1411200 bytes)"},
    {"HugeNumber", "TRACK MODE1\nDATAFILE \"x.bin\" #99999999999999999999\n",
     "line 2: \"DATAFILE \"x.bin\" #99999999999999999999\": '99999999999999999999' is not a number"},
    {"BadTime", "TRACK AUDIO\nFILE \"x.bin\" 0:60:0\n",
     "line 2: \"FILE \"x.bin\" 0:60:0\": '0:60:0' is not a time MM:SS:FF (seconds below 60, frames below 75)"},
    {"StatementBeforeATrack", "FILE \"x.bin\" 0\n", "line 1: \"FILE \"x.bin\" 0\": FILE belongs to a track: it must follow a TRACK statement"},
    {"UnknownWord", "TRACK AUDIO\nFILES \"x.bin\" 0\n", "line 2: \"FILES \"x.bin\" 0\": 'FILES' is not a statement of a .toc file"},
    {"OpenString", "TRACK AUDIO\nFILE \"x.bin 0\n", "line 2: \"FILE \"x.bin 0\": a string is not closed on its line"},
    {"OpenBlock", "CD_TEXT {\nTRACK AUDIO\n", "line 1: \"CD_TEXT {\": this CD_TEXT block is not closed"},
    {"NoTrack", "CD_DA\n// nothing else\n", "the .toc file has no TRACK statement"},
};

class RefusedTocTest : public TocFileTest, public testing::WithParamInterface<RefusedToc> {};

TEST_P(RefusedTocTest, ShowsWhyNamingTheLine) {
  // The data file is there and large enough, so that a missing file is not the reason for the
  // refusal. Its 1411200 bytes also appear in two of the messages.
  DataFile("x.bin", 600 * kRaw);
  EXPECT_FALSE(Open(GetParam().toc));
  // Comparing the whole list also fails the test when a second message follows the first.
  EXPECT_EQ(interaction.Texts(), std::vector<std::string>{"Operation aborted\r" + GetParam().box});
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedTocTest, testing::ValuesIn(kRefused),
                         [](const auto& param) { return std::string(param.param.name); });

// No data file is made here. The message gives the full path, resolved against the .toc's folder,
// and then the statement that asked for it.
TEST_F(TocFileTest, MissingDataFileIsNamed) {
  EXPECT_FALSE(Open("TRACK MODE1\nDATAFILE \"gone.bin\"\n"));
  EXPECT_EQ(interaction.Texts(), std::vector<std::string>{"File '" + (tree.Path() / "gone.bin").string() +
                                                          "' not exists.\rline 2: \"DATAFILE \"gone.bin\"\""});
}

// The answer comes from the name, as none of these files is created. A bare "toc" has no extension
// and does not count.
TEST(TocFileName, AnyLetterCase) {
  EXPECT_TRUE(IsTocFileName("a.toc"));
  EXPECT_TRUE(IsTocFileName("/x/A.TOC"));
  EXPECT_FALSE(IsTocFileName("a.cue"));
  EXPECT_FALSE(IsTocFileName("toc"));
}

}  // namespace
}  // namespace voluminar::test
