/*
 * Checks how a cue sheet is read into tracks, from whole sheets down to the helpers for lines,
 * numbers and BCD times. The fixture writes a sheet and sparse data files into a temporary folder,
 * opens the sheet through the project object and compares the resulting tracks and message boxes
 * with expected values. Two tables drive parameterised tests: sheets that must read, which bchunk
 * and cd-info also judge, and sheets that must be refused with an exact message. Opening does not
 * reset the project, so a test that opens a second sheet clears the tracks, and where needed the
 * boxes, itself.
 */
#include "core/reader/cue_sheet.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "core/model/cindervale.h"
#include "core/platform/text_codec.h"
#include "core/reader/bcd.h"
#include "core/writer/data_cue_sheet.h"
#include "support/image_fixtures.h"
#include "support/run_command.h"
#include "support/scripted_interaction.h"
#include "support/temp_tree.h"

namespace voluminar::test {
namespace {

// Bytes of a raw sector. Data files are sized as multiples of it, so the sector count in a test's
// DataFile call is also the number its expected lengths add up to when the tracks are raw and no
// gap is left out.
constexpr std::uintmax_t kRaw = 2352;
// First line of the box for most refusals. The tests join it to the reason with a bare "\r", so
// the expected texts must use that separator and not "\n".
const std::string kAborted = "Operation aborted";

// Session, mode, BCD minute, second, frame, length.
using TrackView = std::tuple<int, int, int, int, int, int>;

// Each line gets the line end, the last one too, so anything a test appends to the result starts a
// line of its own.
std::string Sheet(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string text;
  for (const auto& line : lines) text += line + end;
  return text;
}

// GoogleTest builds a new fixture for each test, so tracks and boxes never leak from one test to
// the next, but they do pile up over several opens within one test.
class CueSheetTest : public ::testing::Test {
 protected:
  // The order of these members matters: project is handed interaction when it is constructed, so
  // interaction must be declared before it, and is then destroyed after it.
  TempTree tree;
  ScriptedInteraction interaction;
  TCindervale project{interaction};

  // Ends in a slash, so a file name can be appended directly. The expected "not exists" messages
  // are built from it in the same way.
  std::string Folder() const { return tree.Path().string() + "/"; }

  // A data file of the given size whose bytes are never read: sparse, so sizes of real discs
  // cost nothing.
  std::string DataFile(const std::string& name, std::uintmax_t size) {
    // The file has to exist before resize_file can stretch it, hence the empty file first. The
    // returned string is the full path that FDataFile and a track's DataFile are compared with.
    const auto path = tree.File(name, "");
    std::filesystem::resize_file(path, size);
    return path.string();
  }

  // Writes the sheet under the same name on each call, then opens it. The result is the reader's
  // own verdict; tracks from an earlier call are still in the project unless the test cleared
  // them.
  bool Open(const std::string& sheet) {
    tree.File("x.cue", sheet);
    return project.OpenCueSheet(Folder() + "x.cue");
  }

  // Flattens each track into a tuple, so that one EXPECT_EQ compares the whole list and prints it
  // on failure. Minute, second and frame stay in BCD as stored: a start at 10 minutes shows as
  // 0x10, not 10.
  std::vector<TrackView> Tracks() const {
    std::vector<TrackView> tracks;
    for (const auto& t : project.FTracks) {
      tracks.emplace_back(t->Session, t->Mode, t->StartMinute, t->StartSecond, t->StartFrame, t->Length);
    }
    return tracks;
  }

  // Texts of the boxes shown; every one of them must be an error box.
  std::vector<std::string> Errors() const {
    // A box of another kind fails the test without ending it, and its text is still returned, so
    // the caller's comparison shows what was displayed.
    for (const Box& box : interaction.boxes) EXPECT_EQ(box.kind, Box::Kind::Error) << box.text;
    return interaction.Texts();
  }
};

// ---------------------------------------------------------------------------------------------
// Sheets that read.

TEST_F(CueSheetTest, OwnDataCueSheetReadsBackAsOneTrack) {
  const std::string bin = DataFile("image.bin", 1000 * 2048);
  // The sheet comes from the writer's DataCueSheet and not from a literal, so a change to what the
  // writer emits that the reader cannot follow fails here. The file of 1000 * 2048 bytes must come
  // back as one track of 1000 sectors.
  test::WriteFileBytes(Folder() + "x.cue", DataCueSheet(bin));
  ASSERT_TRUE(project.OpenCueSheet(Folder() + "x.cue"));
  EXPECT_EQ(project.FDataFile, bin);
  EXPECT_EQ(Tracks(), (std::vector<TrackView>{{1, kModeMode1_2048, 0, 0, 0, 1000}}));
  EXPECT_TRUE(interaction.boxes.empty());
}

TEST_F(CueSheetTest, MixedCaseKeywordsAndEveryLineEndRead) {
  const std::string bin = DataFile("image.bin", 1000 * 2048);
  const std::vector<std::string> lines = {"File \"image.bin\" BINARY", "REM SESSION 01",
                                          "    TRACK 01 MODE1/2048", "        INDEX 01 00:00:00"};
  // The lone "\r" is the hard case: a reader splitting at "\n" would see a single line. The tracks
  // are cleared on each pass, as the second pass would otherwise find two.
  for (const std::string end : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(end));
    project.FTracks.clear();
    ASSERT_TRUE(Open(Sheet(lines, end)));
    EXPECT_EQ(project.FDataFile, bin);
    EXPECT_EQ(Tracks(), (std::vector<TrackView>{{1, kModeMode1_2048, 0, 0, 0, 1000}}));
  }
  EXPECT_TRUE(interaction.boxes.empty());
}

TEST_F(CueSheetTest, TextLinesGoToTheDiscOrTheTrackAboveThem) {
  DataFile("audio.bin", 300 * kRaw);
  // Text lines above the first TRACK describe the disc, later ones the track they follow. Only the
  // outer quotes are taken off, so the quotes around Live stay, and the \xE9 bytes come through
  // unconverted. Keywords match in any case, but the text keeps its own: "title" works and "First
  // Song" is not upper-cased. A value may also be unquoted or empty.
  ASSERT_TRUE(Open(Sheet({"PERFORMER \"The Band\"", "TITLE \"Album \"Live\" \xE9t\xE9\"", "FILE \"audio.bin\" BINARY",
                          "  TRACK 01 AUDIO", "    title \"First Song\"", "    INDEX 01 00:00:00", "  TRACK 02 AUDIO",
                          "    PERFORMER Guest Singer", "    INDEX 01 00:02:00", "  TRACK 03 AUDIO", "    TITLE \"\"",
                          "    INDEX 01 00:03:00"})));
  EXPECT_EQ(project.FAlbumTitle, "Album \"Live\" \xE9t\xE9");
  EXPECT_EQ(project.FAlbumPerformer, "The Band");
  std::vector<std::pair<std::string, std::string>> texts;
  for (const auto& track : project.FTracks) texts.emplace_back(track->Title, track->Performer);
  EXPECT_EQ(texts, (std::vector<std::pair<std::string, std::string>>{
                       {"First Song", ""}, {"", "Guest Singer"}, {"", ""}}));
  EXPECT_TRUE(interaction.boxes.empty());
}

TEST_F(CueSheetTest, RawDataAndAudioTracksGetTheirLengths) {
  DataFile("x.bin", 100000 * kRaw);
  // 10:00:00 is 10 * 60 * 75 = 45000 sectors, which is the length of track 1. Track 2 gets what is
  // left of the file, 100000 - 45000 = 55000.
  ASSERT_TRUE(Open(Sheet({"FILE \"x.bin\" BINARY", "TRACK 01 MODE1/2352", "INDEX 01 00:00:00",
                          "TRACK 02 AUDIO", "INDEX 01 10:00:00"})));
  EXPECT_EQ(Tracks(), (std::vector<TrackView>{{1, kModeMode1_2352, 0, 0, 0, 45000},
                                              {1, kModeAudio, 0x10, 0, 0, 55000}}));
}

// Times count sectors; where a file holds tracks of different sector sizes, each track's
// sectors take its own size, so a track lies behind the bytes of those before it.
TEST_F(CueSheetTest, TracksOfDifferentSectorSizesInOneFileLieByteAfterByte) {
  // In the first case 01:00:00 is 4500 sectors, so the audio starts at byte 4500 * 2048, not 4500
  // * 2352. In the second, 10 * 2048 + 1 bytes are left, which rounds up to 11 sectors. In the
  // third, the gap from 00:01:00 to 00:01:20 is 20 sectors of 2048 bytes: the data start 20 * 2048
  // bytes behind the audio, and 50 - 20 = 30 sectors remain.
  const struct {
    const char* name;
    uint64_t fileSize;
    std::vector<std::string> body;
    // Only place and length are compared. The offset is in bytes and the length in sectors of that
    // track's own size.
    std::vector<std::pair<uint64_t, int>> placed;  // FileOffset, Length of each track
  } cases[] = {
      {"cooked data then audio", 4500 * 2048 + 300 * kRaw,
       {"TRACK 01 MODE1/2048", "INDEX 01 00:00:00", "TRACK 02 AUDIO", "INDEX 01 01:00:00"},
       {{0, 4500}, {4500 * 2048, 300}}},
      {"headerless mode 2 then cooked", 75 * 2336 + 10 * 2048 + 1,
       {"TRACK 01 MODE2/2336", "INDEX 01 00:00:00", "TRACK 02 MODE1/2048", "INDEX 01 00:01:00"},
       {{0, 75}, {75 * 2336, 11}}},
      // The gap's sectors are those of the track they stand in front of.
      {"audio before cooked data with its gap", 75 * kRaw + 50 * 2048,
       {"TRACK 01 AUDIO", "INDEX 01 00:00:00", "TRACK 02 MODE1/2048", "INDEX 00 00:01:00", "INDEX 01 00:01:20"},
       {{0, 75}, {75 * kRaw + 20 * 2048, 30}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    project.FTracks.clear();
    DataFile("x.bin", c.fileSize);
    std::vector<std::string> lines = {"FILE x.bin BINARY"};
    lines.insert(lines.end(), c.body.begin(), c.body.end());
    // A refused sheet would leave FTracks incomplete, so the check is fatal and prints the boxes,
    // which say why the sheet was refused.
    ASSERT_TRUE(Open(Sheet(lines))) << testing::PrintToString(interaction.Texts());
    std::vector<std::pair<uint64_t, int>> placed;
    for (const auto& track : project.FTracks) placed.emplace_back(track->FileOffset, track->Length);
    EXPECT_EQ(placed, c.placed);
  }
}

TEST_F(CueSheetTest, PartialLastSectorCountsAsASector) {
  // One byte past 1000 full sectors must give 1001: the length is rounded up, so the tail of a
  // truncated file is not lost.
  DataFile("x.bin", 1000 * kRaw + 1);
  ASSERT_TRUE(Open(Sheet({"FILE x.bin BINARY", "TRACK 01 AUDIO", "INDEX 01 00:00:00"})));
  EXPECT_EQ(Tracks(), (std::vector<TrackView>{{1, kModeAudio, 0, 0, 0, 1001}}));
}

TEST_F(CueSheetTest, LatestTimeOfTheClockIsStoredAsBcd) {
  DataFile("x.bin", 450001 * 2048);  // 99:59:74 is sector 449,999
  // The file has 450001 sectors, so a track starting at sector 449,999 keeps two. The expected
  // 0x99, 0x59 and 0x74 hold one decimal digit in each half of the byte.
  ASSERT_TRUE(Open(Sheet({"FILE x.bin BINARY", "TRACK 01 MODE1/2048", "INDEX 01 99:59:74"})));
  EXPECT_EQ(Tracks(), (std::vector<TrackView>{{1, kModeMode1_2048, 0x99, 0x59, 0x74, 2}}));
}

TEST_F(CueSheetTest, SessionsAndTrackModesAreKept) {
  DataFile("x.bin", 100000 * kRaw);
  ASSERT_TRUE(Open(Sheet({"FILE \"x.bin\" BINARY", "REM SESSION 01", "TRACK 01 MODE2/2352",
                          "INDEX 01 00:00:00", "TRACK 02 MODE2/2336", "INDEX 01 00:04:00",
                          "REM SESSION 02", "TRACK 03 MODE1/2048", "INDEX 01 01:02:03"})));
  // The last track takes the bytes behind the others, in 2048-byte sectors.
  constexpr int kLast = (100000 * kRaw - 300 * kRaw - 4353 * 2336 + 2047) / 2048;
  // 00:04:00 is sector 300 and 01:02:03 is 62 * 75 + 3 = 4653, so track 2 has 4353 sectors. Behind
  // both tracks 224,325,792 bytes are left, which is 109,534 sectors of 2048 bytes and 160 bytes
  // more; the + 2047 rounds kLast up to 109,535. The session changes at track 3, while its start
  // time goes on counting from the start of the file.
  EXPECT_EQ(Tracks(), (std::vector<TrackView>{{1, kModeMode2_2352, 0, 0, 0, 300},
                                              {1, kModeMode2_2336, 0, 0x04, 0, 4353},
                                              {2, kModeMode1_2048, 0x01, 0x02, 0x03, kLast}}));
}

TEST_F(CueSheetTest, SessionNumbersStopWhereTheRecordEnds) {
  DataFile("x.bin", 1000 * kRaw);
  std::vector<std::string> lines = {"FILE x.bin BINARY"};
  // Sessions without a track are accepted as long as their numbers rise by one, so 255 of these
  // lines in a row take the counter to its limit before the only track.
  for (int n = 1; n <= 255; ++n) lines.push_back("REM SESSION " + std::to_string(n));
  lines.insert(lines.end(), {"TRACK 01 AUDIO", "INDEX 01 00:00:00"});
  ASSERT_TRUE(Open(Sheet(lines)));
  EXPECT_EQ(std::get<0>(Tracks().at(0)), 255);

  project.FTracks.clear();
  lines.insert(lines.end() - 2, "REM SESSION 256");
  EXPECT_FALSE(Open(Sheet(lines)));
  EXPECT_EQ(Errors(), std::vector<std::string>{kAborted + "\rline 257: \"REM SESSION 256\": a disc holds at most 255 sessions"});
}

TEST_F(CueSheetTest, SheetOfTheSizeLimitIsRead) {
  DataFile("x.bin", 1000 * kRaw);
  std::string sheet = Sheet({"FILE x.bin BINARY", "TRACK 01 AUDIO", "INDEX 01 00:00:00"});
  // The padding follows the last line end, so it forms a line of blanks that is dropped. The sheet
  // is then exactly as long as the limit allows.
  sheet.resize(kMaxCueSheetBytes, ' ');
  EXPECT_TRUE(Open(sheet));

  project.FTracks.clear();
  // A single byte more tips the size over the limit. The message names no line, because the size
  // of the whole sheet is refused.
  sheet.push_back('\n');
  EXPECT_FALSE(Open(sheet));
  EXPECT_EQ(Errors(), std::vector<std::string>{kAborted + "\rthe sheet is larger than 1 MiB; a cue sheet is a few hundred bytes"});
}

// ---------------------------------------------------------------------------------------------
// Sheets as rippers and burning tools write them, over one data file x.bin of 300 raw sectors,
// read as bchunk cuts them (track count, modes, lengths) and as cd-info lists them (count,
// modes). Each tool is asked where it reads the sheet: bchunk takes an INDEX 02 for the start,
// cd-info refuses a byte-order mark, POSTGAP and CDTEXTFILE.

struct ToolSheetCase {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores
  // and must be unique in the table.
  const char* name;
  std::vector<std::string> lines;
  // Expected from our reader, and also the source of what the two tools are expected to report.
  std::vector<TrackView> tracks;
  // Both flags default to true, so a case states them only when one of the tools is to be left
  // out.
  bool bchunk = true;
  bool cdInfo = true;
};

// Must stay above the table below: both are initialised at run time in the order they are written,
// and the table copies this string.
const std::string kData = "FILE \"x.bin\" BINARY";

// Lengths follow from 75 frames a second and 300 sectors in all. In
// IndexZeroIsTheGapBeforeTheData, track 1 ends where the gap starts, at 00:02:00 or sector 150.
// Track 2 runs from 00:03:00 (225) to the next gap at 00:03:10 (235), 10 sectors. Track 3 runs
// from 00:03:20 (245) to 300, 55 sectors. PREGAP and POSTGAP change none of this, since their
// sectors are not in the file.
const ToolSheetCase kToolSheets[] = {
    {"TextLinesOfARipper",
     {"REM GENRE Rock", "REM DATE 1999", "PERFORMER \"Someone\"", "TITLE \"A Disc\"", "CATALOG 0000000000000", kData,
      "  TRACK 01 MODE1/2352", "    TITLE \"Data\"", "    INDEX 01 00:00:00", "  TRACK 02 AUDIO", "    TITLE \"Song\"",
      "    PERFORMER \"Someone\"", "    SONGWRITER \"Someone Else\"", "    FLAGS DCP PRE", "    ISRC USRC17607839",
      "    REM COMMENT \"made by hand\"", "    INDEX 01 00:02:00"},
     {{1, kModeMode1_2352, 0, 0, 0, 150}, {1, kModeAudio, 0, 0x02, 0, 150}}},
    {"IndexZeroIsTheGapBeforeTheData",
     {kData, "TRACK 01 MODE1/2352", "INDEX 01 00:00:00", "TRACK 02 AUDIO", "INDEX 00 00:02:00", "INDEX 01 00:03:00",
      "TRACK 03 AUDIO", "INDEX 00 00:03:10", "INDEX 01 00:03:20"},
     {{1, kModeMode1_2352, 0, 0, 0, 150}, {1, kModeAudio, 0, 0x03, 0, 10}, {1, kModeAudio, 0, 0x03, 0x20, 55}}},
    {"GapOfNoSectorsAtTheStart",
     {kData, "TRACK 01 MODE1/2352", "INDEX 00 00:00:00", "INDEX 01 00:00:00", "TRACK 02 AUDIO", "INDEX 00 00:02:00",
      "INDEX 01 00:02:00"},
     {{1, kModeMode1_2352, 0, 0, 0, 150}, {1, kModeAudio, 0, 0x02, 0, 150}}},
    {"PregapIsNotInTheFile",
     {kData, "TRACK 01 MODE1/2352", "INDEX 01 00:00:00", "TRACK 02 AUDIO", "PREGAP 00:02:00", "INDEX 01 00:02:00"},
     {{1, kModeMode1_2352, 0, 0, 0, 150}, {1, kModeAudio, 0, 0x02, 0, 150}}},
    {"PostgapIsNotInTheFile",
     {kData, "TRACK 01 MODE1/2352", "INDEX 01 00:00:00", "POSTGAP 00:02:00", "TRACK 02 AUDIO", "INDEX 01 00:02:00"},
     {{1, kModeMode1_2352, 0, 0, 0, 150}, {1, kModeAudio, 0, 0x02, 0, 150}}, true, false},
    {"FirstTrackOtherThanOne",
     {kData, "TRACK 05 MODE1/2352", "INDEX 01 00:00:00", "TRACK 06 AUDIO", "INDEX 01 00:01:00"},
     {{1, kModeMode1_2352, 0, 0, 0, 75}, {1, kModeAudio, 0, 0x01, 0, 225}}},
    {"IndexesAfterTheStartDoNotMoveIt",
     {kData, "TRACK 01 AUDIO", "INDEX 01 00:00:00", "INDEX 02 00:01:00", "TRACK 02 AUDIO", "INDEX 01 00:02:00"},
     {{1, kModeAudio, 0, 0, 0, 150}, {1, kModeAudio, 0, 0x02, 0, 150}}, false, true},
    {"ByteOrderMark", {"\xEF\xBB\xBF" + kData, "TRACK 01 MODE1/2352", "INDEX 01 00:00:00"},
     {{1, kModeMode1_2352, 0, 0, 0, 300}}, true, false},
    {"TextFileNamed", {"CDTEXTFILE \"x.cdt\"", kData, "TRACK 01 AUDIO", "INDEX 01 00:00:00"},
     {{1, kModeAudio, 0, 0, 0, 300}}, true, false},
    {"WindowsPathOfTheDataFile", {"FILE \"C:\\Rips\\x.bin\" BINARY", "TRACK 01 MODE1/2352", "INDEX 01 00:00:00"},
     {{1, kModeMode1_2352, 0, 0, 0, 300}}},
    {"WholeFileIsTheLastTrack", {kData, "TRACK 01 MODE1/2352", "INDEX 01 00:00:00", "TRACK 02 AUDIO", "INDEX 01 00:01:27"},
     {{1, kModeMode1_2352, 0, 0, 0, 102}, {1, kModeAudio, 0, 0x01, 0x27, 198}}},
};

// "data" or "audio" for each track, and the sectors bchunk wrote for it.
std::vector<std::pair<std::string, int64_t>> BchunkTracks(const std::filesystem::path& folder) {
  // bchunk writes one file per track with names that begin with "cut", and the code below works
  // from those files and not from what the tool prints. It needs x.bin and x.cue in the folder, so
  // the sheet must have been written first.
  const CommandResult run = RunCommand({"bchunk", "x.bin", "x.cue", "cut"}, folder);
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  std::vector<std::filesystem::path> outputs;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().starts_with("cut")) outputs.push_back(entry.path());
  // A directory iterator returns entries in no particular order. The names carry the track number,
  // so sorting them restores the order of the tracks.
  std::sort(outputs.begin(), outputs.end());
  std::vector<std::pair<std::string, int64_t>> tracks;
  for (const auto& output : outputs) {
    // bchunk keeps the 2048 user bytes of a MODE1/2352 sector and every byte of an audio one.
    const bool data = output.extension() == ".iso";
    // Dividing by the size bchunk writes for that kind of track turns bytes back into sectors: 150
    // sectors of data give a file of 150 * 2048 bytes.
    tracks.emplace_back(data ? "data" : "audio",
                        static_cast<int64_t>(std::filesystem::file_size(output) / (data ? 2048 : kRaw)));
    // Removed once measured, so that another run in the same folder does not count these files
    // again.
    std::filesystem::remove(output);
  }
  return tracks;
}

// "data" or "audio" for each track cd-info lists.
std::vector<std::string> CdInfoTracks(const std::filesystem::path& folder) {
  // The exit code is not checked here. A run that lists no track is caught by the check for an
  // empty result below, which prints the command's output.
  const CommandResult run = RunCommand({"cd-info", "--no-device-info", "--no-cddb", "--cue-file", "x.cue"}, folder);
  std::vector<std::string> kinds;
  std::istringstream lines(run.out);
  // Matches lines made of blanks, a track number, a colon, a time, a sector number and the kind. A
  // lead-out line has neither "data" nor "audio" and so is not counted. The regex is static
  // because building one is slow.
  static const std::regex track(R"(^\s+(\d+): \d\d:\d\d:\d\d\s+\d+ (data|audio)\b)");
  std::smatch match;
  for (std::string line; std::getline(lines, line);)
    if (std::regex_search(line, match, track)) kinds.push_back(match[2]);
  EXPECT_FALSE(kinds.empty()) << run.Describe();
  return kinds;
}

// Adds the table row to the shared fixture, so each row runs as a test of its own with its own
// project and boxes.
class ToolSheetTest : public CueSheetTest, public testing::WithParamInterface<ToolSheetCase> {};

TEST_P(ToolSheetTest, ReadsAsThePeersReadIt) {
  const ToolSheetCase& sheet = GetParam();
  const std::string bin = DataFile("x.bin", 300 * kRaw);
  // Open also leaves x.cue on disk, which is the file both tools read further down.
  ASSERT_TRUE(Open(Sheet(sheet.lines))) << testing::PrintToString(interaction.Texts());
  EXPECT_TRUE(interaction.boxes.empty());
  EXPECT_EQ(project.FDataFile, bin);
  EXPECT_EQ(Tracks(), sheet.tracks);
  // With a single FILE line, each track must name the same file as the project does.
  for (const auto& track : project.FTracks) EXPECT_EQ(track->DataFile, bin);

  // The tools tell just two kinds apart, so any mode other than audio counts as "data" here.
  const auto kind = [](const TrackView& view) { return std::get<1>(view) == kModeAudio ? "audio" : "data"; };
  // What bchunk is held to comes from the table and not from what our reader returned. A wrong
  // number in the table therefore fails against the tool even if our reader makes the same
  // mistake.
  if (sheet.bchunk) {
    std::vector<std::pair<std::string, int64_t>> ours;
    for (const TrackView& view : sheet.tracks) ours.emplace_back(kind(view), std::get<5>(view));
    EXPECT_EQ(BchunkTracks(tree.Path()), ours) << "as bchunk cuts them";
  }
  if (sheet.cdInfo) {
    std::vector<std::string> ours;
    for (const TrackView& view : sheet.tracks) ours.push_back(kind(view));
    EXPECT_EQ(CdInfoTracks(tree.Path()), ours) << "as cd-info lists them";
  }
}

// The generator receives GoogleTest's description of the parameter, whose own member param is the
// table row. With it a failure shows the name of the case instead of an index.
INSTANTIATE_TEST_SUITE_P(Cases, ToolSheetTest, testing::ValuesIn(kToolSheets),
                         [](const auto& param) { return std::string(param.param.name); });

// Several data files: each track's file is its own (DataFile), lengths run to the end of that
// file, and a gap written at the end of one file (INDEX 00) belongs to the track in the next.
// bchunk reads one data file, so the same disc as one file is cut by it for the lengths.
TEST_F(CueSheetTest, SeveralDataFilesEachHoldTheirTracks) {
  const std::string first = DataFile("Disc (Track 1).bin", 300 * kRaw);
  const std::string second = DataFile("Disc (Track 2).bin", 200 * kRaw);
  const std::string third = DataFile("Disc (Track 3).bin", 100 * kRaw);
  // Times start again at zero in each file. Track 2's INDEX 00 at 00:03:00 is sector 225 of the
  // first file and ends the data track there; its INDEX 01 is the start of the second file, so it
  // gets all 200 sectors. Track 3 has a gap of 50 sectors at the front of its own file and keeps
  // the other 50.
  ASSERT_TRUE(Open(Sheet({"FILE \"Disc (Track 1).bin\" BINARY", "  TRACK 01 MODE1/2352", "    INDEX 01 00:00:00",
                          "  TRACK 02 AUDIO", "    INDEX 00 00:03:00", "FILE \"Disc (Track 2).bin\" BINARY",
                          "    INDEX 01 00:00:00", "FILE \"Disc (Track 3).bin\" BINARY", "  TRACK 03 AUDIO",
                          "    INDEX 00 00:00:00", "    INDEX 01 00:00:50"})))
      << testing::PrintToString(interaction.Texts());
  // With several FILE lines the project's own data file remains the first one; the others are
  // found through each track.
  EXPECT_EQ(project.FDataFile, first);
  EXPECT_EQ(Tracks(), (std::vector<TrackView>{{1, kModeMode1_2352, 0, 0, 0, 225},
                                              {1, kModeAudio, 0, 0, 0, 200},
                                              {1, kModeAudio, 0, 0, 0x50, 50}}));
  EXPECT_EQ(project.FTracks[0]->DataFile, first);
  EXPECT_EQ(project.FTracks[1]->DataFile, second);
  EXPECT_EQ(project.FTracks[2]->DataFile, third);

  // An audio track keeps the gap at the end of its file that the next track's INDEX 00 names:
  // the next track starts in its own file, so no other track holds that sound.
  DataFile("Song 1.bin", 300 * kRaw);
  DataFile("Song 2.bin", 200 * kRaw);
  project.FTracks.clear();
  ASSERT_TRUE(Open(Sheet({"FILE \"Song 1.bin\" BINARY", "  TRACK 01 AUDIO", "    INDEX 01 00:00:00", "  TRACK 02 AUDIO",
                          "    INDEX 00 00:03:00", "FILE \"Song 2.bin\" BINARY", "    INDEX 01 00:00:00"})));
  // Sector 225 is marked as a gap here just as above, yet track 1 keeps all 300 sectors because it
  // is audio; the data track above was cut to 225.
  EXPECT_EQ(Tracks(), (std::vector<TrackView>{{1, kModeAudio, 0, 0, 0, 300}, {1, kModeAudio, 0, 0, 0, 200}}));

  // The same disc in one file: 300 + 200 + 100 sectors.
  DataFile("x.bin", 600 * kRaw);
  // Written straight to disk, as only bchunk reads this sheet. The second file's start becomes
  // sector 300 (00:04:00), and the third file's gap and data become 500 (00:06:50) and 550
  // (00:07:25). That leaves 225, 500 - 300 = 200 and 600 - 550 = 50 sectors, the lengths expected
  // of the three files.
  tree.File("x.cue", Sheet({kData, "TRACK 01 MODE1/2352", "INDEX 01 00:00:00", "TRACK 02 AUDIO", "INDEX 00 00:03:00",
                            "INDEX 01 00:04:00", "TRACK 03 AUDIO", "INDEX 00 00:06:50", "INDEX 01 00:07:25"}));
  EXPECT_EQ(BchunkTracks(tree.Path()),
            (std::vector<std::pair<std::string, int64_t>>{{"data", 225}, {"audio", 200}, {"audio", 50}}));
}

// ---------------------------------------------------------------------------------------------
// Finding the data file on a file system that tells case apart.

TEST_F(CueSheetTest, QuotedNameWithBlanksIsFoundWithoutRegardToCase) {
  const std::string bin = DataFile("My Disc.bin", 1000 * kRaw);
  // The whole line upper-cased, as the sheet's first platform was happy to write it.
  ASSERT_TRUE(Open(Sheet({"FILE \"MY DISC.BIN\" BINARY", "TRACK 01 AUDIO", "INDEX 01 00:00:00"})));
  // The project holds the name as it is on disk, not as the sheet spells it, so the path can be
  // opened later.
  EXPECT_EQ(project.FDataFile, bin);
}

TEST_F(CueSheetTest, ExactNameWinsOverOtherCases) {
  // These three names are different files only where the file system tells case apart. In byte
  // order "X.BIN" comes first, then "x.Bin", then "x.bin", because capitals have lower codes than
  // small letters.
  const std::string upper = DataFile("X.BIN", 1000 * kRaw);
  const std::string lower = DataFile("x.bin", 1000 * kRaw);
  DataFile("x.Bin", 1000 * kRaw);
  ASSERT_TRUE(Open(Sheet({"FILE \"x.bin\" BINARY", "TRACK 01 AUDIO", "INDEX 01 00:00:00"})));
  EXPECT_EQ(project.FDataFile, lower);

  // No exact match: of the names that match, the byte-wise first, whatever the folder's order.
  project.FTracks.clear();
  ASSERT_TRUE(Open(Sheet({"FILE \"X.bIn\" BINARY", "TRACK 01 AUDIO", "INDEX 01 00:00:00"})));
  EXPECT_EQ(project.FDataFile, upper);
}

TEST_F(CueSheetTest, NameWithAFolderPart) {
  const std::string relative = DataFile("sub/x.bin", 1000 * kRaw);
  // The folder part is written as it is on disk and only the file's own name differs in case, so
  // this shows that the search without regard to case also works inside a subfolder.
  ASSERT_TRUE(Open(Sheet({"FILE \"sub/X.BIN\" BINARY", "TRACK 01 AUDIO", "INDEX 01 00:00:00"})));
  EXPECT_EQ(project.FDataFile, relative);

  project.FTracks.clear();
  const std::string absolute = DataFile("elsewhere/y.bin", 1000 * kRaw);
  // An absolute path that exists is used as it stands and is not appended to the sheet's folder.
  ASSERT_TRUE(Open(Sheet({"FILE \"" + absolute + "\" BINARY", "TRACK 01 AUDIO", "INDEX 01 00:00:00"})));
  EXPECT_EQ(project.FDataFile, absolute);
  EXPECT_TRUE(interaction.boxes.empty());
}

TEST_F(CueSheetTest, MissingDataFileIsReported) {
  DataFile("x.bin", 1000 * kRaw);
  tree.Folder("nothere.bin");  // a folder of that name is not a data file
  EXPECT_FALSE(Open(Sheet({"FILE \"nothere.bin\" BINARY", "TRACK 01 AUDIO", "INDEX 01 00:00:00"})));
  // Named as the sheet spells it.
  EXPECT_EQ(Errors(), std::vector<std::string>{"File '" + Folder() + "nothere.bin' not exists.\rline 1: \"FILE \"nothere.bin\" BINARY\""});
  EXPECT_TRUE(project.FTracks.empty());

  // A second data file too.
  interaction.boxes.clear();
  EXPECT_FALSE(Open(Sheet({"FILE \"x.bin\" BINARY", "TRACK 01 AUDIO", "INDEX 01 00:00:00", "FILE \"Gone.bin\" BINARY",
                           "TRACK 02 AUDIO", "INDEX 01 00:00:00"})));
  EXPECT_EQ(Errors(), std::vector<std::string>{"File '" + Folder() + "Gone.bin' not exists.\rline 4: \"FILE \"Gone.bin\" BINARY\""});
}

TEST_F(CueSheetTest, NameCutShortByANulIsNotAnotherFile) {
  DataFile("x.bin", 1000 * kRaw);
  // The length of 26 is needed because a string built from the literal alone would end at the NUL.
  // Taken as a C string the name would shrink to x.bin, which exists, and the sheet would then
  // open the wrong file.
  EXPECT_FALSE(Open(Sheet({std::string("FILE \"x.bin\0.other\" BINARY", 26), "TRACK 01 AUDIO",
                           "INDEX 01 00:00:00"})));
  // The number of boxes is pinned but not the wording, and the check is fatal so that an
  // unexpected success is not followed by further checks.
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_TRUE(project.FTracks.empty());
}

// ---------------------------------------------------------------------------------------------
// Sheets that are refused with a box, and sheets that give false without one.

struct RefusedCase {
  const char* name;
  std::vector<std::string> lines;
  std::string why;  // the box's second line: where, and why
  // Replaced in the two cases where a part of a time is not a 32-bit integer: there the conversion
  // error comes first. It shows '0X' for "0x" because the parts of a line are upper-cased, while
  // the quoted line keeps its spelling.
  std::string message = kAborted;
};

const std::string kFile = "FILE \"x.bin\" BINARY";
const std::string kTrack1 = "TRACK 01 AUDIO";
// This is an INDEX 01 line, the start of a track's data, at time zero; it is not an INDEX 00 line.
const std::string kIndex0 = "INDEX 01 00:00:00";
// The case using this also checks how a long line is quoted: "ARRANGER " has 9 characters and 63
// of the 100 letters follow, so the quotation stops after 72 characters and ends in "...".
const std::string kNotRead = " lines are not read: a sheet holds FILE, TRACK, INDEX, PREGAP, POSTGAP, REM and text lines";
const std::string kModes = " is not a track mode (AUDIO, MODE1/2048, MODE1/2352, MODE2/2336 or MODE2/2352)";
// The 1000 is the size of the data file made in the test body and has to change with it. A start
// at 00:13:25 is 13 * 75 + 25 = 1000, one past the last sector 999, and 00:14:00 is sector 1050.
const std::string kBeyondEnd = "; a track must start before the end of its data file (1000 sectors)";
// Reported against the TRACK line, since there is no INDEX line to point to. A track that has only
// INDEX 00 gets it too.
const std::string kNoIndexOne = " has no INDEX 01 line, so where its data start is not known";

// Over a data file of 1,000 raw sectors.
const RefusedCase kRefused[] = {
    {"TwoLinesLeftAfterTrimming", {kFile, "", " \t ", kTrack1},
     "the sheet has 2 lines that are not empty; it needs at least FILE, TRACK and INDEX"},
    {"FramesOf75", {kFile, kTrack1, "INDEX 01 00:02:75"}, "line 3: \"INDEX 01 00:02:75\": frames must be below 75"},
    {"SecondsOf60", {kFile, kTrack1, "INDEX 01 00:60:00"}, "line 3: \"INDEX 01 00:60:00\": seconds must be below 60"},
    {"MinutesBeyondTwoDigits", {kFile, kTrack1, "INDEX 01 100:00:00"},
     "line 3: \"INDEX 01 100:00:00\": a start past 99 minutes cannot be kept"},
    {"NegativeFrames", {kFile, kTrack1, "INDEX 01 00:00:-1"}, "line 3: \"INDEX 01 00:00:-1\": a time cannot be negative"},
    {"GapOutOfRange", {kFile, kTrack1, "PREGAP 00:02:75", kIndex0}, "line 3: \"PREGAP 00:02:75\": frames must be below 75"},
    {"TrackZero", {kFile, "TRACK 00 AUDIO", kIndex0}, "line 2: \"TRACK 00 AUDIO\": '00' is not a track number from 01 to 99"},
    {"TrackNumberRepeated", {kFile, kTrack1, kIndex0, kTrack1, "INDEX 01 00:05:00"},
     "line 4: \"TRACK 01 AUDIO\": tracks are numbered without gaps: TRACK 02 was expected here"},
    {"TrackBeyond99", {kFile, "TRACK 99 AUDIO", kIndex0, "TRACK 100 AUDIO", "INDEX 01 00:05:00"},
     "line 4: \"TRACK 100 AUDIO\": a disc holds at most 99 tracks"},
    {"SessionTwoFirst", {kFile, "REM SESSION 02", kTrack1, kIndex0},
     "line 2: \"REM SESSION 02\": sessions are numbered from 1 without gaps: REM SESSION 01 was expected here"},
    {"SessionOneAfterATrack", {kFile, kTrack1, kIndex0, "REM SESSION 01", "TRACK 02 AUDIO", "INDEX 01 00:05:00"},
     "line 4: \"REM SESSION 01\": sessions are numbered from 1 without gaps: REM SESSION 02 was expected here"},
    {"SessionInsideATrack", {kFile, kTrack1, "REM SESSION 01", kIndex0},
     "line 3: \"REM SESSION 01\": REM SESSION stands between tracks, not before a track's INDEX 01"},
    {"TrackAsLastLine", {kFile, "REM SESSION 01", kTrack1}, "line 3: \"TRACK 01 AUDIO\": track 01" + kNoIndexOne},
    {"TrackWithGapOnly", {kFile, kTrack1, "INDEX 00 00:00:00", "TRACK 02 AUDIO", "INDEX 01 00:05:00"},
     "line 2: \"TRACK 01 AUDIO\": track 01" + kNoIndexOne},
    {"ModeNotAKeyword", {kFile, "TRACK 01 MODE2/2048", kIndex0}, "line 2: \"TRACK 01 MODE2/2048\": MODE2/2048" + kModes},
    {"IndexBeforeATrack", {kFile, kIndex0, kTrack1, kIndex0},
     "line 2: \"INDEX 01 00:00:00\": an INDEX line must follow a TRACK line"},
    {"IndexTwoFirst", {kFile, kTrack1, "INDEX 02 00:00:00"}, "line 3: \"INDEX 02 00:00:00\": a track's first INDEX is 00 or 01"},
    {"IndexSkipped", {kFile, kTrack1, kIndex0, "INDEX 03 00:05:00"},
     "line 4: \"INDEX 03 00:05:00\": a track's indexes are numbered without gaps: INDEX 02 was expected here"},
    {"IndexesNotRising", {kFile, kTrack1, "INDEX 00 00:05:00", "INDEX 01 00:04:00"},
     "line 4: \"INDEX 01 00:04:00\": an INDEX must lie after the one before it"},
    {"PregapAfterTheIndex", {kFile, kTrack1, kIndex0, "PREGAP 00:02:00"},
     "line 4: \"PREGAP 00:02:00\": PREGAP comes once, before the track's INDEX lines"},
    {"PostgapBeforeTheIndex", {kFile, kTrack1, "POSTGAP 00:02:00", kIndex0},
     "line 3: \"POSTGAP 00:02:00\": POSTGAP comes once, after the track's INDEX 01"},
    {"IndexAfterThePostgap", {kFile, kTrack1, kIndex0, "POSTGAP 00:02:00", "INDEX 02 00:05:00"},
     "line 5: \"INDEX 02 00:05:00\": POSTGAP comes after a track's INDEX lines"},
    {"GapWithoutATrack", {kFile, "PREGAP 00:02:00", kTrack1, kIndex0},
     "line 2: \"PREGAP 00:02:00\": PREGAP belongs to a track: it must follow a TRACK line"},
    {"OnlyTrackAtTheEnd", {kFile, kTrack1, "INDEX 01 00:13:25"},  // sector 1000
     "line 3: \"INDEX 01 00:13:25\": track 01 starts at sector 1000" + kBeyondEnd},
    {"LastTrackAfterTheEnd", {kFile, kTrack1, kIndex0, "TRACK 02 AUDIO", "INDEX 01 00:14:00"},
     "line 5: \"INDEX 01 00:14:00\": track 02 starts at sector 1050" + kBeyondEnd},
    {"StartsNotRising", {kFile, kTrack1, "INDEX 01 00:05:00", "TRACK 02 AUDIO", "INDEX 01 00:05:00"},
     "line 5: \"INDEX 01 00:05:00\": track 02 must start after the track before it"},
    {"GapOfTheNextTrackBeforeTheStart", {kFile, kTrack1, "INDEX 01 00:05:00", "TRACK 02 AUDIO", "INDEX 00 00:04:00",
                                         "INDEX 01 00:06:00"},
     "line 5: \"INDEX 00 00:04:00\": track 02 must start after the track before it"},
    {"TrackNumberBeyond32Bits", {kFile, "TRACK 4294967297 AUDIO", kIndex0},
     "line 2: \"TRACK 4294967297 AUDIO\": '4294967297' is not a track number"},
    {"SessionNumberBeyond32Bits", {kFile, "REM SESSION 4294967297", kTrack1, kIndex0},
     "line 2: \"REM SESSION 4294967297\": '4294967297' is not a session number"},
    {"TimeNotANumber", {kFile, kTrack1, "INDEX 01 00:0x:00"}, "line 3: \"INDEX 01 00:0x:00\"",
     "'0X' is not a valid integer value"},
    {"TimeBeyond32Bits", {kFile, kTrack1, "INDEX 01 4294967296:00:00"}, "line 3: \"INDEX 01 4294967296:00:00\"",
     "'4294967296' is not a valid integer value"},
    // Lines are counted as the file has them, empty ones too.
    {"LineNumbersCountEmptyLines", {kFile, "", "  ", kTrack1, "", "INDEX 01 00:60:00"},
     "line 6: \"INDEX 01 00:60:00\": seconds must be below 60"},
    {"Utf16Text", {"\xFF\xFE" + kFile, kTrack1, kIndex0},
     "line 1: the sheet is UTF-16 text (it begins with a byte-order mark); sheets are read as 8-bit text"},
    {"TrackBeforeAnyFile", {kTrack1, kIndex0, kFile},
     "line 1: \"TRACK 01 AUDIO\": a TRACK line must follow the FILE line of its data file"},
    {"WaveFile", {"FILE \"x.bin\" WAVE", kTrack1, kIndex0},
     "line 1: \"FILE \"x.bin\" WAVE\": file type WAVE is not supported: the data file must be BINARY"},
    {"BigEndianFile", {"FILE \"x.bin\" MOTOROLA", kTrack1, kIndex0},
     "line 1: \"FILE \"x.bin\" MOTOROLA\": MOTOROLA data files (samples in big-endian byte order) are not read: "
     "the data file must be BINARY"},
    {"FileTypeMissing", {"FILE \"x.bin\"", kTrack1, kIndex0},
     "line 1: \"FILE \"x.bin\"\": FILE needs the data file's name and its type, BINARY"},
    {"FileNameOnly", {"FILE x.bin", kTrack1, kIndex0},
     "line 1: \"FILE x.bin\": FILE needs the data file's name and its type, BINARY"},
    {"NoTrack", {kFile, "REM SESSION 01", "REM SESSION 02"}, "the sheet has no TRACK line"},
    {"LongLineQuotedInPart", {kFile, kTrack1, kIndex0, "ARRANGER " + std::string(100, 'A')},
     "line 4: \"ARRANGER " + std::string(63, 'A') + "...\": ARRANGER" + kNotRead},
};

class RefusedSheetTest : public CueSheetTest, public testing::WithParamInterface<RefusedCase> {};

// Compares the complete list of boxes, so a second box for the same fault fails as well. Numbers
// such as 4294967297 are chosen because they are 2^32 + 1: cut to 32 bits they would become 1 and
// pass for a valid track or session.
TEST_P(RefusedSheetTest, ShowsItsBoxAndReturnsFalse) {
  DataFile("x.bin", 1000 * kRaw);
  EXPECT_FALSE(Open(Sheet(GetParam().lines)));
  EXPECT_EQ(Errors(), std::vector<std::string>{GetParam().message + "\r" + GetParam().why});
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedSheetTest, testing::ValuesIn(kRefused),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(CueSheetTest, TracksReadBeforeARefusalStay) {
  DataFile("x.bin", 1000 * kRaw);
  EXPECT_FALSE(Open(Sheet({kFile, kTrack1, kIndex0, "TRACK 02 AUDIO", "INDEX 01 00:14:00"})));
  // Track 2 starts at sector 1050, beyond the 1000 of the file, and still stays in the list along
  // with track 1. A caller that gets false must therefore not take FTracks to be empty.
  EXPECT_EQ(project.FTracks.size(), 2u);
}

TEST_F(CueSheetTest, UnreadableSheetShowsTheSystemsReason) {
  EXPECT_FALSE(project.OpenCueSheet(Folder() + "absent.cue"));
  const auto errors = Errors();
  ASSERT_EQ(errors.size(), 1u);
  // The system's wording differs between platforms, so only the file name is looked for.
  EXPECT_NE(errors[0].find("absent.cue"), std::string::npos) << errors[0];
}

TEST_F(CueSheetTest, APipeOrAFolderIsRefusedAtOnce) {
  // Opening a FIFO for reading would wait for a writer that never comes.
  const std::string fifo = Folder() + "pipe.cue";
  // The assertion is fatal because without the FIFO the loop below would test a path that does not
  // exist.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = tree.Folder("folder.cue").string();
  for (const std::string& path : {fifo, folder}) {
    SCOPED_TRACE(path);
    interaction.boxes.clear();
    EXPECT_FALSE(project.OpenCueSheet(path));
    // The reason is the whole text here: no abort line comes first and no sheet line is quoted, as
    // nothing has been read yet.
    EXPECT_EQ(Errors(), std::vector<std::string>{"'" + path + "' is not a regular file, so it is not read as a cue sheet"});
  }
}

// ---------------------------------------------------------------------------------------------
// The pieces.

TEST(CueLineTest, ClassifiesLinesAndReturnsTheirParts) {
  struct Case {
    std::string line;
    int kind;
    // The four output parts in order; those a line does not use must come back empty.
    std::vector<std::string> args;
  };
  // Two sorts of invalid line differ in their parts. If the shape is wrong, as in "REM SESSION" or
  // "INDEX 01 00:02", all parts are empty. If the shape fits but a value does not, as in "REM
  // SESSION one" or "TRACK 1A AUDIO", the parts are still returned. The order of index numbers is
  // not judged at this level: INDEX 7 passes here and is left to the code that reads the whole
  // sheet.
  const Case cases[] = {
      {"REM SESSION 01", kCueRem, {"SESSION", "01", "", ""}},
      {"rem session 1", kCueRem, {"SESSION", "1", "", ""}},
      {"REM SESSION", kCueInvalid, {"", "", "", ""}},
      {"REM SESSION one", kCueInvalid, {"SESSION", "ONE", "", ""}},
      {"REM GENRE Rock", kCueSkipped, {"REM", "", "", ""}},
      {"REM", kCueSkipped, {"REM", "", "", ""}},
      {"TRACK  01   mode1/2352", kCueTrack, {"01", "MODE1/2352", "", ""}},
      {"TRACK 1A AUDIO", kCueInvalid, {"1A", "AUDIO", "", ""}},
      {"TRACK 01 MODE2/2048", kCueInvalid, {"01", "MODE2/2048", "", ""}},
      {"INDEX 01 00:02:74", kCueIndex, {"01", "00", "02", "74"}},
      {"INDEX 7 1 2 3", kCueIndex, {"7", "1", "2", "3"}},
      {"INDEX 01 00:02", kCueInvalid, {"", "", "", ""}},
      {"PREGAP 00:02:00", kCueGap, {"PREGAP", "00", "02", "00"}},
      {"postgap 1:2:3", kCueGap, {"POSTGAP", "1", "2", "3"}},
      {"PREGAP 00:02", kCueInvalid, {"", "", "", ""}},
      {"CATALOG 0000000000000", kCueSkipped, {"CATALOG", "", "", ""}},
      {"FLAGS DCP", kCueSkipped, {"FLAGS", "", "", ""}},
      {"ARRANGER x y", kCueInvalid, {"", "", "", ""}},
  };
  SilentInteraction silent;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Filled beforehand so that a part which the parser fails to set or clear shows up as "stale"
    // in the comparison.
    std::vector<std::string> args(4, "stale");
    // No case is a FILE line, so the folder passed here does not have to exist.
    EXPECT_EQ(ParseCueLine(c.line, args[0], args[1], args[2], args[3], "/nowhere/", silent), c.kind);
    EXPECT_EQ(args, c.args);
  }
}

TEST(CueLineTest, TrimLinesDropsWhatIsLeftEmpty) {
  // Blanks and control characters go from both ends, and lines left with nothing are removed, so
  // seven entries become four. The bytes \xC3\xA9 are negative where char is signed, so a plain
  // comparison with ' ' would strip them. The last entry needs its explicit length because it
  // begins with a NUL.
  std::vector<std::string> lines = {" \tFILE a\x01", "\x01\x02\r", "", "   ", "b", "\xC3\xA9 ",
                                    std::string("\0x\0", 3)};
  TrimLines(lines);
  // Bytes of multi-byte characters are neither blanks nor controls.
  EXPECT_EQ(lines, (std::vector<std::string>{"FILE a", "b", "\xC3\xA9", "x"}));
}

TEST(CueLineTest, IntegersAreDecimalAndFitIn32Bits) {
  // The value decides, not the number of digits: 23 characters with leading zeros are accepted for
  // 42, while 23 nines are too large. One sign is allowed, but not alone or doubled, and neither
  // blanks nor hexadecimal digits are.
  const std::pair<std::string, bool> cases[] = {
      {"0", true},           {"01", true},          {"+5", true},           {"-5", true},
      {"2147483647", true},  {"-2147483648", true}, {"2147483648", false},  {"-2147483649", false},
      {"", false},           {"+", false},          {"-", false},           {"+-1", false},
      {"1A", false},         {" 1", false},         {"$1A", false},         {"00000000000000000000042", true},
      {"99999999999999999999999", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(IsInteger(text), expected) << text;
  // The lowest value is the delicate one: its magnitude, 2147483648, does not fit in 32 signed
  // bits, so converting the digits first and negating afterwards in that type would overflow.
  EXPECT_EQ(ToInteger("-2147483648"), INT32_MIN);
  EXPECT_EQ(ToInteger("+0042"), 42);
}

TEST(CueLineTest, LinesEndAtCrLfOrCrLf) {
  TempTree tree;
  // CR LF is one line end, but LF CR is two, which is why an empty line stands between "e" and
  // "f". Empty lines are kept at this stage so that line numbers in messages match the file. The
  // last line counts although no line end follows it.
  const auto path = tree.File("a.cue", "a\rb\nc\r\nd\r\n\r\ne\n\rf");
  std::vector<std::string> lines;
  ASSERT_TRUE(ReadCueLines(path.string(), lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d", "", "e", "", "f"}));
}

TEST(CueLineTest, CueFolderKeepsItsSlash) {
  EXPECT_EQ(CueFolder("/a/b/x.cue"), "/a/b/");
  // Without a slash the folder is empty and not "./", so joining it to a data file's name leaves
  // that name unchanged and relative to the working directory.
  EXPECT_EQ(CueFolder("x.cue"), "");
  EXPECT_EQ(CueFolder("/x.cue"), "/");
}

TEST(BcdTest, DigitsAndAddresses) {
  EXPECT_EQ(BcdToInt(0x25), 25);
  EXPECT_EQ(BcdToInt(0x00), 0);
  EXPECT_EQ(BcdToInt(0x99), 99);
  // A half byte above 9 is not a decimal digit. Here it is the upper one, 0xA, and in the next
  // check the lower one.
  EXPECT_THROW(BcdToInt(0xA0), std::invalid_argument);
  try {
    BcdToInt(0x1A);
    // Reached only if BcdToInt returns. The try block is there because EXPECT_THROW above checks
    // the type of the exception but not its text.
    ADD_FAILURE() << "0x1A is not two decimal digits";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "'1A' is not a valid integer value");
  }
  EXPECT_EQ(MsfToLba(0, 2, 0), 0);
  // The arguments are plain numbers, not BCD: (10 * 60 + 20) * 75 + 30 = 46530. The 150 sectors of
  // the first two seconds are then taken off, so 00:02:00 is address 0 and earlier times come out
  // negative.
  EXPECT_EQ(MsfToLba(10, 20, 30), 46530 - 150);
  EXPECT_EQ(MsfToLba(0, 0, 0), -150);
}

}  // namespace
}  // namespace voluminar::test
