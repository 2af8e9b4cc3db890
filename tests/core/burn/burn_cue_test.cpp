/*
 * Checks how a cue sheet is turned into the track list and sector total of a burn, and what the
 * user is told when a sheet is refused. A test lays out data files in a temporary folder, writes
 * the sheet beside them and runs LoadBurnCue, which fills the fixture's track list and total and
 * reports failures as boxes on a scripted interaction. Accepted sheets are compared track by track
 * as tuples, while refused ones must return false and leave a box that says why. Data files have
 * to be in place before the sheet is loaded, and recorded boxes pile up until a test clears them.
 */
#include "core/burn/burn_cue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "support/image_fixtures.h"
#include "support/scripted_interaction.h"
#include "support/temp_tree.h"

namespace voluminar::burn {
namespace {

using test::Box;

// Bytes in a raw sector, audio or data with its headers. Being 64-bit, it makes the byte offsets
// and file sizes multiplied from it 64-bit too, like the tuple's byte field.
constexpr uint64_t kRaw = 2352;
// First line of most refusal boxes; a "\r" and the sheet's path follow it.
const std::string kAborted = "Operation aborted";

// Session, mode, BCD minute, second, frame, length, data file (its name), byte, audio pause.
using TrackView = std::tuple<int, BurnMode, int, int, int, uint32_t, std::string, uint64_t, int>;

// Every line gets a CRLF, the last one too, so element i of the vector is line i + 1 of the file.
// The refusal tests count on that when they look up the line a box names.
std::string Sheet(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// Googletest builds a new fixture for each test, but the cases looped over inside one test share
// this state. What one case leaves in the boxes, tracks or total is still there when the next
// begins.
class BurnCueTest : public ::testing::Test {
 protected:
  test::TempTree tree;
  test::ScriptedInteraction interaction;
  std::vector<TMyTrack> tracks;
  uint32_t total = 0;

  // Ends in a slash so that a file name can be appended directly. The refusal tests compare box
  // texts with paths built this way, character by character.
  std::string Folder() const { return tree.Path().string() + "/"; }
  std::string CueFile() const { return Folder() + "x.cue"; }

  // A data file whose bytes are never read: sparse, so real disc sizes cost nothing.
  std::string Sized(const std::string& name, uint64_t size) {
    const auto path = tree.File(name, "");
    // Sets the exact size whatever the file held, so a case can reuse a name with another size.
    // The bytes it adds read as zeros, which in an audio gap is silence; the layout cases with an
    // INDEX 00 depend on that.
    std::filesystem::resize_file(path, size);
    return path.string();
  }

  // Rewrites x.cue on each call and loads it into the fixture's tracks and total. The sheet's data
  // files must already exist, since a missing one is itself a reason for refusal.
  bool Load(const std::vector<std::string>& lines) {
    tree.File("x.cue", Sheet(lines));
    return LoadBurnCue(CueFile(), tracks, total, interaction);
  }

  // Flattens the tracks into tuples so that one comparison covers all fields and prints them on a
  // mismatch. The data file is cut to its name because the temporary folder differs from run to
  // run; DataFileIsFoundAsTheSheetNamesIt compares the full path.
  std::vector<TrackView> Tracks() const {
    std::vector<TrackView> views;
    for (const TMyTrack& t : tracks)
      views.emplace_back(t.Session, t.Mode, t.StartMinute, t.StartSecond, t.StartFrame, t.Length,
                         std::filesystem::path(t.DataFile).filename().string(), t.FileOffset, t.AudioPause);
    return views;
  }
};

// ---------------------------------------------------------------------------------------------
// Where each track's sectors lie: byte positions with each track's own sector size, the last
// track of a file taking its rest; gaps are the pause in front of an audio track, not data.

struct LayoutCase {
  const char* name;
  std::vector<std::pair<std::string, uint64_t>> files;  // name, size
  std::vector<std::string> lines;
  std::vector<TrackView> expected;
  // Sum of the track lengths in sectors. Pauses are left out: 150 + 63 + 99 = 312 in the INDEX 00
  // case, though its file holds 400 sectors.
  uint32_t total;
};

TEST_F(BurnCueTest, TracksLieWhereTheSheetPutsThem) {
  using enum BurnMode;
  const std::string file = "FILE \"image.bin\" BINARY";
  // A time mm:ss:ff is sector (mm * 60 + ss) * 75 + ff. In the INDEX 00 case track 2's gap begins
  // at 00:02:00, sector 150, which ends track 1; its INDEX 01 at 00:03:12 is sector 237, so the
  // pause is 87. Track 3's gap begins at sector 300, leaving track 2 with 63 sectors. A track with
  // neither INDEX 00 nor PREGAP is expected to have a pause of 150; with both, they add up, as in
  // 10 + 75 = 85.
  const std::vector<LayoutCase> cases = {
      {"one cooked track", {{"image.bin", 1000 * 2048}}, {file, "TRACK 01 MODE1/2048", "INDEX 01 00:00:00"},
       {{1, Mode1_2048, 0, 0, 0, 1000, "image.bin", 0, 150}}, 1000},
      {"last track rounded up", {{"image.bin", 1000 * 2048 + 1}}, {file, "TRACK 01 MODE1/2048", "INDEX 01 00:00:00"},
       {{1, Mode1_2048, 0, 0, 0, 1001, "image.bin", 0, 150}}, 1001},
      {"raw data then audio sharing the file", {{"image.bin", 1500 * kRaw + 600 * kRaw + 1}},
       {file, "TRACK 01 MODE1/2352", "INDEX 01 00:00:00", "TRACK 02 AUDIO", "INDEX 01 00:10:00", "TRACK 03 AUDIO",
        "INDEX 01 00:20:00"},
       {{1, Mode1_2352, 0, 0, 0, 750, "image.bin", 0, 150},
        {1, Audio, 0, 0x10, 0, 750, "image.bin", 750 * kRaw, 150},
        {1, Audio, 0, 0x20, 0, 601, "image.bin", 1500 * kRaw, 150}},
       2101},
      // 4500 cooked sectors take 4500 × 2048 bytes: the audio behind them starts there and is
      // 300 sectors long, not where 2352 bytes a sector would put it.
      {"cooked data then audio", {{"image.bin", 4500 * 2048 + 300 * kRaw}},
       {file, "TRACK 01 MODE1/2048", "INDEX 01 00:00:00", "TRACK 02 AUDIO", "INDEX 01 01:00:00"},
       {{1, Mode1_2048, 0, 0, 0, 4500, "image.bin", 0, 150}, {1, Audio, 1, 0, 0, 300, "image.bin", 4500 * 2048, 150}},
       4800},
      {"headerless mode 2 then cooked", {{"image.bin", 75 * 2336 + 10 * 2048}},
       {file, "TRACK 01 MODE2/2336", "INDEX 01 00:00:00", "TRACK 02 MODE1/2048", "INDEX 01 00:01:00"},
       {{1, Mode2_2336, 0, 0, 0, 75, "image.bin", 0, 150}, {1, Mode1_2048, 0, 1, 0, 10, "image.bin", 75 * 2336, 150}},
       85},
      {"times kept as BCD digits", {{"image.bin", 5000 * kRaw}},
       {file, "TRACK 01 AUDIO", "INDEX 01 00:00:00", "TRACK 02 AUDIO", "INDEX 01 00:59:74"},
       {{1, Audio, 0, 0, 0, 4499, "image.bin", 0, 150}, {1, Audio, 0, 0x59, 0x74, 501, "image.bin", 4499 * kRaw, 150}},
       5000},
      {"sessions from REM lines", {{"image.bin", 300 * kRaw}},
       {file, "REM SESSION 01", "TRACK 01 AUDIO", "INDEX 01 00:00:00", "REM SESSION 02", "TRACK 02 MODE1/2352",
        "INDEX 01 00:02:00"},
       {{1, Audio, 0, 0, 0, 150, "image.bin", 0, 150}, {2, Mode1_2352, 0, 2, 0, 150, "image.bin", 150 * kRaw, 150}},
       300},
      {"keywords without case, tabs between words", {{"image.bin", 10 * kRaw}},
       {"file image.bin binary", "rem session 1", "track 1 mode1/2352", "index\t1\t00:00:00"},
       {{1, Mode1_2352, 0, 0, 0, 10, "image.bin", 0, 150}}, 10},
      // The gap's sectors are neither the track before's data nor the track's own: the drive
      // writes the pause.
      {"INDEX 00 is the pause in front of its track", {{"image.bin", 400 * kRaw}},
       {file, "TRACK 01 AUDIO", "INDEX 01 00:00:00", "TRACK 02 AUDIO", "INDEX 00 00:02:00", "INDEX 01 00:03:12",
        "TRACK 03 AUDIO", "INDEX 00 00:04:00", "INDEX 01 00:04:01"},
       {{1, Audio, 0, 0, 0, 150, "image.bin", 0, 150},
        {1, Audio, 0, 3, 0x12, 63, "image.bin", 237 * kRaw, 87},
        {1, Audio, 0, 4, 1, 99, "image.bin", 301 * kRaw, 1}},
       312},
      {"PREGAP is a pause the file does not hold", {{"image.bin", 300 * kRaw}},
       {file, "TRACK 01 AUDIO", "INDEX 01 00:00:00", "TRACK 02 AUDIO", "PREGAP 00:03:00", "INDEX 01 00:02:00"},
       {{1, Audio, 0, 0, 0, 150, "image.bin", 0, 150}, {1, Audio, 0, 2, 0, 150, "image.bin", 150 * kRaw, 225}}, 300},
      {"PREGAP and INDEX 00 add up", {{"image.bin", 300 * kRaw}},
       {file, "TRACK 01 AUDIO", "INDEX 01 00:00:00", "TRACK 02 AUDIO", "PREGAP 00:00:10", "INDEX 00 00:01:00",
        "INDEX 01 00:02:00"},
       {{1, Audio, 0, 0, 0, 75, "image.bin", 0, 150}, {1, Audio, 0, 2, 0, 150, "image.bin", 150 * kRaw, 85}}, 225},
      {"a data track's first sectors are its pregap in the file", {{"image.bin", 200 * kRaw}},
       {file, "TRACK 01 MODE1/2352", "INDEX 00 00:00:00", "INDEX 01 00:02:00"},
       {{1, Mode1_2352, 0, 2, 0, 50, "image.bin", 150 * kRaw, 150}}, 50},
      {"text lines, POSTGAP and INDEX 02 move nothing", {{"image.bin", 300 * kRaw}},
       {"REM GENRE Rock", "CATALOG 0000000000000", "PERFORMER \"Someone\"", "TITLE \"A Disc\"", file,
        "  TRACK 01 AUDIO", "    TITLE \"One\"", "    FLAGS DCP PRE", "    ISRC USRC17607839", "    INDEX 01 00:00:00",
        "    INDEX 02 00:01:00", "    POSTGAP 00:01:00", "  TRACK 02 AUDIO", "    SONGWRITER \"Someone Else\"",
        "    REM COMMENT \"made by hand\"", "    INDEX 01 00:02:00"},
       {{1, Audio, 0, 0, 0, 150, "image.bin", 0, 150}, {1, Audio, 0, 2, 0, 150, "image.bin", 150 * kRaw, 150}}, 300},
      {"a data file a track", {{"one.bin", 20 * 2048}, {"two.bin", 30 * kRaw}, {"three.bin", 40 * kRaw}},
       {"FILE \"one.bin\" BINARY", "TRACK 01 MODE1/2048", "INDEX 01 00:00:00", "FILE \"two.bin\" BINARY",
        "TRACK 02 AUDIO", "INDEX 00 00:00:00", "INDEX 01 00:00:05", "FILE \"three.bin\" BINARY", "TRACK 03 AUDIO",
        "INDEX 01 00:00:00"},
       {{1, Mode1_2048, 0, 0, 0, 20, "one.bin", 0, 150},
        {1, Audio, 0, 0, 5, 25, "two.bin", 5 * kRaw, 5},
        {1, Audio, 0, 0, 0, 40, "three.bin", 0, 150}},
       85},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A box left by a case that failed must not count against the next one.
    interaction.boxes.clear();
    for (const auto& [name, size] : c.files) Sized(name, size);
    // Stops the test here, as the comparisons below mean nothing after a failed load; the box
    // texts tell why it failed.
    ASSERT_TRUE(Load(c.lines)) << testing::PrintToString(interaction.Texts());
    // The tracks are not cleared between cases, so this also shows that a load replaces the
    // earlier list instead of adding to it.
    EXPECT_EQ(Tracks(), c.expected);
    EXPECT_EQ(total, c.total);
    EXPECT_TRUE(interaction.boxes.empty()) << testing::PrintToString(interaction.Texts());
  }
}

// A gap that holds sound (a hidden track, applause running on) would be lost as a pause the
// drive writes: its sectors are burned as the first of their track, silence or not after.
TEST_F(BurnCueTest, AGapHoldingSoundIsBurnedWithItsTrack) {
  using enum BurnMode;
  std::string bytes(300 * kRaw, '\0');
  // Sector 200 lies inside the gap from 00:02:00 (sector 150) to 00:03:00 (sector 225). A single
  // byte other than zero is enough to make the gap count as sound.
  bytes[200 * kRaw + 7] = 1;  // one sample in track 2's gap, sectors 150..224
  tree.File("image.bin", bytes);
  ASSERT_TRUE(Load({"FILE \"image.bin\" BINARY", "TRACK 01 AUDIO", "INDEX 01 00:00:00", "TRACK 02 AUDIO",
                    "INDEX 00 00:02:00", "INDEX 01 00:03:00", "TRACK 03 AUDIO", "INDEX 00 00:03:25",
                    "INDEX 01 00:03:50"}))
      << testing::PrintToString(interaction.Texts());
  // Track 2 still starts at 00:03:00, but its data begins at sector 150 and runs to track 3's gap
  // at sector 250: 75 gap sectors and 25 of its own. With the gap turned into data, its pause is
  // back at 150. Track 3's gap, sectors 250 to 274, is silent and stays a pause of 25.
  EXPECT_EQ(Tracks(), (std::vector<TrackView>{{1, Audio, 0, 0, 0, 150, "image.bin", 0, 150},
                                              {1, Audio, 0, 3, 0, 100, "image.bin", 150 * kRaw, 150},
                                              {1, Audio, 0, 3, 0x50, 25, "image.bin", 275 * kRaw, 25}}));
  // The file's 300 sectors less the 25 of the silent gap.
  EXPECT_EQ(total, 275u);
}

// The accepted side of the limit; the case "a hundred tracks" below is the refused side.
TEST_F(BurnCueTest, NinetyNineTracksAreTheMost) {
  Sized("image.bin", 100000 * kRaw);
  std::vector<std::string> lines = {"FILE image.bin BINARY"};
  for (int i = 1; i <= 99; ++i) {
    lines.push_back("TRACK " + std::to_string(i) + " AUDIO");
    // Tracks start 300 sectors, or four seconds, apart: track 1 at sector 0, track 99 at 98 * 300
    // = 29400.
    lines.push_back("INDEX 01 " + test::MsfText(static_cast<uint64_t>(i - 1) * 300));
  }
  ASSERT_TRUE(Load(lines)) << testing::PrintToString(interaction.Texts());
  ASSERT_EQ(tracks.size(), 99u);
  // The last track takes the rest of the file, 100000 - 29400 = 70600 sectors.
  EXPECT_EQ(tracks.back().Length, 100000u - 98 * 300);
  EXPECT_EQ(total, 100000u);
}

// ---------------------------------------------------------------------------------------------
// Sheets that are refused: the box names the sheet, the line and what is wrong with it.

struct RefusalCase {
  // Rows are checked against the single box a refusal shows. The message, the sheet's path, the
  // line number and the quoted line must open its text exactly; the reason may stand anywhere
  // after them.
  const char* name;
  std::vector<std::string> lines;
  std::size_t line;     // the one named, from 1
  std::string message;  // the box's first line
  std::string why;      // a part of what is said of the line
};

TEST_F(BurnCueTest, RefusalNamesTheSheetTheLineAndWhy) {
  // 1000 sectors end at 00:13:25, since 13 * 75 + 25 = 1000. A track starting there would have no
  // sector left, which is why that time is refused just like 00:20:00, sector 1500.
  Sized("image.bin", 1000 * kRaw);
  const std::string file = "FILE \"image.bin\" BINARY";
  const std::string track = "TRACK 01 AUDIO";
  const std::string index = "INDEX 01 00:00:00";
  std::vector<std::string> hundredTracks = {file};
  for (int i = 1; i <= 100; ++i) {
    hundredTracks.push_back("TRACK " + std::to_string(i) + " AUDIO");
    hundredTracks.push_back("INDEX 01 " + test::MsfText(static_cast<uint64_t>(i - 1) * 5));
  }
  const std::vector<RefusalCase> cases = {
      {"unknown track type", {file, "TRACK 01 MODE2/2048", index}, 2, kAborted, "MODE2/2048 is not a track mode"},
      {"CD+G track", {file, track, index, "TRACK 02 CDG", index}, 4, kAborted, "CDG is not a track mode"},
      {"missing FILE", {"REM GENRE Rock", track, index}, 2, kAborted, "must follow the FILE line"},
      {"INDEX before TRACK", {file, index, track, index}, 2, kAborted, "must follow a TRACK line"},
      {"times going backwards", {file, track, "INDEX 01 00:10:00", "TRACK 02 AUDIO", "INDEX 01 00:05:00"}, 5,
       kAborted, "track 02 must start after the track before it"},
      {"same start twice", {file, track, index, "TRACK 02 AUDIO", index}, 5, kAborted, "must start after"},
      {"INDEX 00 behind INDEX 01", {file, track, "INDEX 00 00:03:00", "INDEX 01 00:02:00"}, 4, kAborted,
       "must lie after the one before it"},
      {"missing bin file", {"FILE \"Gone.bin\" BINARY", track, index}, 1, "File 'Gone.bin' does not exist.", ""},
      {"track past the end of the file", {file, track, index, "TRACK 02 AUDIO", "INDEX 01 00:20:00"}, 5, kAborted,
       "must start before the end of its data file"},
      {"track at the end of the file", {file, track, index, "TRACK 02 AUDIO", "INDEX 01 00:13:25"}, 5, kAborted,
       "must start before the end of its data file"},
      {"60 seconds", {file, track, "INDEX 01 00:60:00"}, 3, kAborted, "seconds must be below 60"},
      {"75 frames", {file, track, "INDEX 01 00:00:75"}, 3, kAborted, "frames must be below 75"},
      {"a letter in the time", {file, track, "INDEX 01 00:0A:00"}, 3, "'0A' is not a valid integer value", ""},
      {"INDEX without frames", {file, track, "INDEX 01 00:00"}, 3, kAborted, "INDEX needs a number and a time"},
      {"track numbers skip", {file, track, index, "TRACK 03 AUDIO", "INDEX 01 00:10:00"}, 4, kAborted,
       "TRACK 02 was expected here"},
      {"session numbers skip", {file, "REM SESSION 02", track, index}, 2, kAborted, "REM SESSION 01 was expected"},
      {"first INDEX neither 00 nor 01", {file, track, "INDEX 02 00:00:00"}, 3, kAborted, "first INDEX is 00 or 01"},
      {"index numbers skip", {file, track, index, "INDEX 03 00:01:00"}, 4, kAborted, "INDEX 02 was expected here"},
      {"track without INDEX 01", {file, track, "INDEX 00 00:00:00", "TRACK 02 AUDIO", "INDEX 01 00:02:00"}, 2,
       kAborted, "track 01 has no INDEX 01 line"},
      {"PREGAP after the INDEX lines", {file, track, index, "PREGAP 00:02:00"}, 4, kAborted, "PREGAP comes once"},
      {"POSTGAP before INDEX 01", {file, track, "POSTGAP 00:02:00", index}, 3, kAborted, "POSTGAP comes once"},
      {"a command no sheet has", {file, track, "SPEED 4", index}, 3, kAborted, "SPEED lines are not read"},
      {"wave data file", {"FILE \"image.bin\" WAVE", track, index}, 1, kAborted, "file type WAVE is not supported"},
      {"big-endian samples", {"FILE \"image.bin\" MOTOROLA", track, index}, 1, kAborted, "MOTOROLA data files"},
      {"a hundred tracks", hundredTracks, 200, kAborted, "a disc holds at most 99 tracks"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    interaction.boxes.clear();
    // A leftover track and total are planted so that the checks at the end of the loop prove a
    // refused load empties both, rather than never touching them.
    tracks.assign(1, TMyTrack{});
    total = 7;
    EXPECT_FALSE(Load(c.lines));
    // Exactly one box: a sheet is given up at its first fault. The lines below also need boxes[0]
    // to exist.
    ASSERT_EQ(interaction.boxes.size(), 1u) << testing::PrintToString(interaction.Texts());
    EXPECT_EQ(interaction.boxes[0].kind, Box::Kind::Error);
    const std::string named =
        c.message + "\r" + CueFile() + ": line " + std::to_string(c.line) + ": \"" + c.lines[c.line - 1] + "\"";
    const std::string& text = interaction.boxes[0].text;
    EXPECT_EQ(text.substr(0, named.size()), named);
    // The search starts behind the quoted line, so words of the sheet itself can not pass for the
    // reason.
    EXPECT_NE(text.find(c.why, named.size()), std::string::npos) << text;
    EXPECT_TRUE(tracks.empty());
    EXPECT_EQ(total, 0u);
  }
}

// A sheet refused as a whole names the sheet and says why.
TEST_F(BurnCueTest, SheetRefusedAsAWholeSaysWhy) {
  Sized("image.bin", 10 * kRaw);
  // The second sheet has five lines, but three hold nothing or only blanks and do not count,
  // leaving two as in the first. The third has enough lines and fails for want of a TRACK.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"FILE image.bin BINARY", "TRACK 01 AUDIO"}, "needs at least FILE, TRACK and INDEX"},
      {{"FILE image.bin BINARY", "", "   ", "\t", "TRACK 01 AUDIO"}, "needs at least FILE, TRACK and INDEX"},
      {{"FILE image.bin BINARY", "REM SESSION 01", "TITLE \"x\""}, "the sheet has no TRACK line"},
  };
  for (const auto& [lines, why] : cases) {
    SCOPED_TRACE(why);
    interaction.boxes.clear();
    EXPECT_FALSE(Load(lines));
    ASSERT_EQ(interaction.Texts().size(), 1u);
    const std::string text = interaction.Texts()[0];
    // rfind with position 0 matches only at the very start, so this is a test for a prefix.
    EXPECT_EQ(text.rfind(kAborted + "\r" + CueFile() + ": ", 0), 0u) << text;
    EXPECT_NE(text.find(why), std::string::npos) << text;
  }
}

TEST_F(BurnCueTest, SheetLargerThanAnyCueSheetIsAbortedUnread) {
  Sized("image.bin", 2352);
  std::string text = Sheet({"FILE image.bin BINARY", "TRACK 01 AUDIO", "INDEX 01 00:00:00"});
  // The sheet in front of the blanks is complete and its data file holds the one sector it needs,
  // which leaves the size as the reason to refuse it.
  text += std::string(1100000, ' ');
  tree.File("x.cue", text);
  EXPECT_FALSE(LoadBurnCue(CueFile(), tracks, total, interaction));
  ASSERT_EQ(interaction.Texts().size(), 1u);
  EXPECT_EQ(interaction.Texts()[0].rfind(kAborted + "\r" + CueFile(), 0), 0u) << interaction.Texts()[0];
}

TEST_F(BurnCueTest, UnreadableSheetShowsWhy) {
  // Calls the loader directly, because Load would write the sheet first; gone.cue must not exist.
  EXPECT_FALSE(LoadBurnCue(Folder() + "gone.cue", tracks, total, interaction));
  ASSERT_EQ(interaction.boxes.size(), 1u);
  EXPECT_EQ(interaction.boxes[0].kind, Box::Kind::Error);
  EXPECT_NE(interaction.boxes[0].text.find("gone.cue"), std::string::npos) << interaction.boxes[0].text;
}

// ---------------------------------------------------------------------------------------------
// The data file's name.

TEST_F(BurnCueTest, DataFileIsFoundAsTheSheetNamesIt) {
  struct Case {
    const char* name;
    std::string onDisk;
    std::string line;
  };
  const std::string elsewhere = Folder() + "sub/far.bin";
  // The Windows path exists nowhere here, so the file has to be found by its last part, next to
  // the sheet. The byte-order mark is a literal of its own because the F of FILE would otherwise
  // be read as another hex digit of \xBF.
  const std::vector<Case> cases = {
      {"quoted, with blanks", "My Disc.BIN", "FILE \"My Disc.BIN\" BINARY"},
      {"unquoted, keywords lower-case", "Plain.Bin", "file Plain.Bin binary"},
      {"another case than on disk", "case.bin", "FILE \"CASE.BIN\" BINARY"},
      {"a folder of its own", "sub/far.bin", "FILE \"" + elsewhere + "\" BINARY"},
      {"written on Windows", "win.bin", "FILE \"C:\\Rips\\win.bin\" BINARY"},
      {"after a byte-order mark", "bom.bin", "\xEF\xBB\xBF" "FILE bom.bin BINARY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Ten cooked sectors, the total expected below.
    const std::string path = Sized(c.onDisk, 10 * 2048);
    ASSERT_TRUE(Load({c.line, "TRACK 01 MODE1/2048", "INDEX 01 00:00:00"})) << testing::PrintToString(interaction.Texts());
    ASSERT_EQ(tracks.size(), 1u);
    // The full path as it is on disk: for CASE.BIN that means case.bin, not the sheet's spelling.
    EXPECT_EQ(tracks[0].DataFile, path);
    EXPECT_EQ(total, 10u);
  }
  // The boxes are not cleared inside this loop, so one check after it covers all the cases.
  EXPECT_TRUE(interaction.boxes.empty()) << testing::PrintToString(interaction.Texts());
}

}  // namespace
}  // namespace voluminar::burn
