#include "core/burn/burn_cue.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "core/platform/file_io.h"
#include "support/image_fixtures.h"
#include "support/scripted_interaction.h"
#include "support/temp_tree.h"

namespace voluminar::burn {
namespace {

using test::Box;

constexpr uint64_t kRaw = 2352;
const std::string kAborted = "Operation aborted";

// Session, mode, BCD minute, second, frame, length.
using TrackView = std::tuple<int, BurnMode, int, int, int, uint32_t>;

std::string Sheet(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// A raw sector whose sub-header carries the sub-mode; the bytes beside it hold the Form 2 bit
// too, so reading the wrong byte shows.
std::string RawSector(uint8_t subMode) {
  std::string sector(kRaw, '\0');
  sector[15] = 2;  // mode byte of the header
  sector[16] = 0x20;
  sector[17] = 0x20;
  sector[18] = static_cast<char>(subMode);
  sector[19] = 0x20;
  sector[20] = sector[16];
  sector[21] = sector[17];
  sector[22] = static_cast<char>(subMode);
  sector[23] = sector[19];
  return sector;
}

class BurnCueTest : public ::testing::Test {
 protected:
  test::TempTree tree;
  test::ScriptedInteraction interaction;
  std::vector<TMyTrack> tracks;
  std::string dataFile;
  uint32_t total = 0;

  std::string Folder() const { return tree.Path().string() + "/"; }

  // A data file whose bytes are never read: sparse, so real disc sizes cost nothing.
  std::string Sized(const std::string& name, uint64_t size) {
    const auto path = tree.File(name, "");
    std::filesystem::resize_file(path, size);
    return path.string();
  }

  bool Load(const std::vector<std::string>& lines) {
    tree.File("x.cue", Sheet(lines));
    return LoadBurnCue(Folder() + "x.cue", tracks, dataFile, total, interaction);
  }

  std::vector<TrackView> Tracks() const {
    std::vector<TrackView> views;
    for (const TMyTrack& t : tracks)
      views.emplace_back(t.Session, t.Mode, t.StartMinute, t.StartSecond, t.StartFrame, t.Length);
    return views;
  }
};

// ---------------------------------------------------------------------------------------------
// Lengths: byte positions with each track's own sector size; the last track takes the rest.

struct LengthCase {
  const char* name;
  uint64_t fileSize;
  std::vector<std::string> body;  // the lines after FILE
  std::vector<TrackView> expected;
  uint32_t total;
  std::vector<Box> boxes;
};

TEST_F(BurnCueTest, TrackLengthsComeFromBytePositionsWithEachTracksSectorSize) {
  using enum BurnMode;
  const std::vector<LengthCase> cases = {
      {"one cooked track", 1000 * 2048, {"TRACK 01 MODE1/2048", "INDEX 01 00:00:00"},
       {{1, Mode1_2048, 0, 0, 0, 1000}}, 1000, {}},
      {"last track rounded up", 1000 * 2048 + 1, {"TRACK 01 MODE1/2048", "INDEX 01 00:00:00"},
       {{1, Mode1_2048, 0, 0, 0, 1001}}, 1001, {}},
      {"raw data then audio sharing the file", 1500 * kRaw + 600 * kRaw + 1,
       {"TRACK 01 MODE1/2352", "INDEX 01 00:00:00", "TRACK 02 AUDIO", "INDEX 01 00:10:00", "TRACK 03 AUDIO",
        "INDEX 01 00:20:00"},
       {{1, Mode1_2352, 0, 0, 0, 750}, {1, Audio, 0, 0x10, 0, 750}, {1, Audio, 0, 0x20, 0, 601}}, 2101, {}},
      // 4500 cooked sectors take 4500 × 2048 bytes: the audio behind them is 300 sectors long,
      // not what 2352 bytes a sector would leave.
      {"cooked data then audio", 4500 * 2048 + 300 * kRaw,
       {"TRACK 01 MODE1/2048", "INDEX 01 00:00:00", "TRACK 02 AUDIO", "INDEX 01 01:00:00"},
       {{1, Mode1_2048, 0, 0, 0, 4500}, {1, Audio, 1, 0, 0, 300}}, 4800, {}},
      {"headerless mode 2 then cooked", 75 * 2336 + 10 * 2048,
       {"TRACK 01 MODE2/2336", "INDEX 01 00:00:00", "TRACK 02 MODE1/2048", "INDEX 01 00:01:00"},
       {{1, Mode2_2336, 0, 0, 0, 75}, {1, Mode1_2048, 0, 1, 0, 10}}, 85, {}},
      {"times read as BCD digits", 5000 * kRaw,
       {"TRACK 01 AUDIO", "INDEX 01 00:00:00", "TRACK 02 AUDIO", "INDEX 01 00:59:74"},
       {{1, Audio, 0, 0, 0, 59 * 75 + 74}, {1, Audio, 0, 0x59, 0x74, 5000 - (59 * 75 + 74)}}, 5000, {}},
      {"a track behind the end goes with those after it", 100 * kRaw,
       {"TRACK 01 AUDIO", "INDEX 01 00:00:00", "TRACK 02 AUDIO", "INDEX 01 12:34:56", "TRACK 03 AUDIO",
        "INDEX 01 20:00:00"},
       {{1, Audio, 0, 0, 0, 100}}, 100, {{Box::Kind::Warning, "Index '12:34:56' exceeded the end of the file."}}},
      {"only the tracks from the first one behind the end go", 200 * kRaw,
       {"TRACK 01 AUDIO", "INDEX 01 00:00:00", "TRACK 02 AUDIO", "INDEX 01 00:01:00", "TRACK 03 AUDIO",
        "INDEX 01 00:03:00"},
       {{1, Audio, 0, 0, 0, 75}, {1, Audio, 0, 1, 0, 125}}, 200,
       {{Box::Kind::Warning, "Index '00:03:00' exceeded the end of the file."}}},
      // Starting exactly at the end, a track would have no sector to write.
      {"a track at the end goes too", 75 * kRaw,
       {"TRACK 01 AUDIO", "INDEX 01 00:00:00", "TRACK 02 AUDIO", "INDEX 01 00:01:00"},
       {{1, Audio, 0, 0, 0, 75}}, 75, {{Box::Kind::Warning, "Index '00:01:00' exceeded the end of the file."}}},
      {"sessions from REM lines", 300 * kRaw,
       {"REM SESSION 01", "TRACK 01 AUDIO", "INDEX 01 00:00:00", "REM SESSION 02", "TRACK 02 MODE1/2352",
        "INDEX 01 00:02:00"},
       {{1, Audio, 0, 0, 0, 150}, {2, Mode1_2352, 0, 2, 0, 150}}, 300, {}},
      {"a first session without its REM line", 300 * kRaw,
       {"TRACK 01 AUDIO", "INDEX 01 00:00:00", "REM SESSION 02", "TRACK 02 MODE1/2352", "INDEX 01 00:02:00"},
       {{1, Audio, 0, 0, 0, 150}, {2, Mode1_2352, 0, 2, 0, 150}}, 300, {}},
      {"keywords without case, tabs between words", 10 * kRaw,
       {"rem session 1", "track 1 mode1/2352", "index\t1\t00:00:00"}, {{1, Mode1_2352, 0, 0, 0, 10}}, 10, {}},
  };
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(c.name);
    interaction.boxes.clear();
    const std::string bin = Sized("image.bin", c.fileSize);
    std::vector<std::string> lines = {"FILE \"image.bin\" BINARY"};
    lines.insert(lines.end(), c.body.begin(), c.body.end());
    ASSERT_TRUE(Load(lines)) << testing::PrintToString(interaction.Texts());
    EXPECT_EQ(dataFile, bin);
    EXPECT_EQ(Tracks(), c.expected);
    EXPECT_EQ(total, c.total);
    EXPECT_EQ(interaction.boxes, c.boxes);
  }
}

TEST_F(BurnCueTest, EmptyDataFileLeavesNothingToBurn) {
  Sized("image.bin", 0);
  EXPECT_FALSE(Load({"FILE image.bin BINARY", "TRACK 01 MODE1/2048", "INDEX 01 00:00:00"}));
  EXPECT_TRUE(tracks.empty());
  EXPECT_EQ(interaction.boxes,
            (std::vector<Box>{{Box::Kind::Warning, "Index '00:00:00' exceeded the end of the file."}}));
}

// ---------------------------------------------------------------------------------------------
// Sheets that are refused.

TEST_F(BurnCueTest, MalformedSheetsAreAborted) {
  Sized("image.bin", 100000 * kRaw);
  const std::string file = "FILE \"image.bin\" BINARY";
  const std::string track = "TRACK 01 AUDIO";
  const std::string index = "INDEX 01 00:00:00";
  std::vector<std::string> hundredTracks = {file};
  for (int i = 1; i <= 100; ++i) {
    hundredTracks.push_back("TRACK " + std::to_string(i) + " AUDIO");
    hundredTracks.push_back("INDEX 01 " + test::MsfText(static_cast<uint64_t>(i - 1) * 300));
  }
  const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
      {"two lines", {file, track}},
      {"blank lines do not count", {file, "", "   ", "\t", track}},
      {"no TRACK line", {file, "REM SESSION 01", "REM SESSION 02"}},
      {"first track numbered 2", {file, "TRACK 02 AUDIO", index}},
      {"track numbers skip", {file, track, index, "TRACK 03 AUDIO", "INDEX 01 00:10:00"}},
      {"TRACK as the last line", {file, "REM SESSION 01", track}},
      {"TRACK not followed by INDEX", {file, track, "REM SESSION 01", index}},
      {"INDEX 00 before INDEX 01", {file, track, "INDEX 00 00:00:00", "INDEX 01 00:02:00"}},
      {"an INDEX line of its own", {file, index, track, index}},
      {"unknown mode", {file, "TRACK 01 MODE2/2048", index}},
      {"track number not a number", {file, "TRACK one AUDIO", index}},
      {"60 seconds", {file, track, "INDEX 01 00:60:00"}},
      {"75 frames", {file, track, "INDEX 01 00:00:75"}},
      {"a digit above 9 in the seconds", {file, track, "INDEX 01 00:0A:00"}},
      {"a digit above 9 in the minutes", {file, track, "INDEX 01 F0:00:00"}},
      {"three-digit minutes", {file, track, "INDEX 01 100:00:00"}},
      {"a sign in the time", {file, track, "INDEX 01 00:-1:00"}},
      {"INDEX without frames", {file, track, "INDEX 01 00:00"}},
      {"session numbers skip", {file, "REM SESSION 02", track, index}},
      {"session number repeated", {file, "REM SESSION 01", track, index, "REM SESSION 01", "TRACK 02 AUDIO",
                                   "INDEX 01 00:10:00"}},
      {"REM that is not a session", {file, "REM COMMENT \"made by hand\"", track, index}},
      {"REM SESSION without a number", {file, "REM SESSION two", track, index}},
      {"a second FILE line", {file, track, index, file}},
      {"a line the burner does not read", {file, "TITLE \"Songs\"", track, index}},
      {"same start twice", {file, track, index, "TRACK 02 AUDIO", index}},
      {"start going back", {file, track, "INDEX 01 00:10:00", "TRACK 02 AUDIO", "INDEX 01 00:05:00"}},
      {"a hundred tracks", hundredTracks},
  };
  for (const auto& [name, lines] : cases) {
    SCOPED_TRACE(name);
    interaction.boxes.clear();
    tracks.assign(1, TMyTrack{});
    total = 7;
    EXPECT_FALSE(Load(lines));
    EXPECT_EQ(interaction.boxes, (std::vector<Box>{{Box::Kind::Error, kAborted}}));
    EXPECT_TRUE(tracks.empty());
    EXPECT_EQ(total, 0u);
  }
}

TEST_F(BurnCueTest, NinetyNineTracksAreTheMost) {
  Sized("image.bin", 100000 * kRaw);
  std::vector<std::string> lines = {"FILE image.bin BINARY"};
  for (int i = 1; i <= 99; ++i) {
    lines.push_back("TRACK " + std::to_string(i) + " AUDIO");
    lines.push_back("INDEX 01 " + test::MsfText(static_cast<uint64_t>(i - 1) * 300));
  }
  ASSERT_TRUE(Load(lines)) << testing::PrintToString(interaction.Texts());
  ASSERT_EQ(tracks.size(), 99u);
  EXPECT_EQ(tracks.back().Length, 100000u - 98 * 300);
  EXPECT_EQ(total, 100000u);
}

TEST_F(BurnCueTest, SheetLargerThanAnyCueSheetIsAbortedUnread) {
  Sized("image.bin", 2352);
  std::string text = Sheet({"FILE image.bin BINARY", "TRACK 01 AUDIO", "INDEX 01 00:00:00"});
  text += std::string(1100000, ' ');
  tree.File("x.cue", text);
  EXPECT_FALSE(LoadBurnCue(Folder() + "x.cue", tracks, dataFile, total, interaction));
  EXPECT_EQ(interaction.Texts(), std::vector<std::string>{kAborted});
}

TEST_F(BurnCueTest, FirstLineNotFileIsRefusedSilently) {
  Sized("image.bin", 10 * kRaw);
  const std::vector<std::vector<std::string>> cases = {
      {"REM SESSION 01", "FILE image.bin BINARY", "TRACK 01 AUDIO", "INDEX 01 00:00:00"},
      {"TRACK 01 AUDIO", "INDEX 01 00:00:00", "FILE image.bin BINARY"},
      {"FILE image.bin WAVE", "TRACK 01 AUDIO", "INDEX 01 00:00:00"},
      {"FILE image.bin MOTOROLA", "TRACK 01 AUDIO", "INDEX 01 00:00:00"},
      {"FILE \"image.bin BINARY", "TRACK 01 AUDIO", "INDEX 01 00:00:00"},
  };
  for (const auto& lines : cases) {
    SCOPED_TRACE(lines.front());
    EXPECT_FALSE(Load(lines));
    EXPECT_TRUE(tracks.empty());
  }
  EXPECT_TRUE(interaction.boxes.empty()) << testing::PrintToString(interaction.Texts());
}

TEST_F(BurnCueTest, UnreadableSheetShowsWhy) {
  EXPECT_FALSE(LoadBurnCue(Folder() + "gone.cue", tracks, dataFile, total, interaction));
  ASSERT_EQ(interaction.boxes.size(), 1u);
  EXPECT_EQ(interaction.boxes[0].kind, Box::Kind::Error);
  EXPECT_NE(interaction.boxes[0].text.find("gone.cue"), std::string::npos) << interaction.boxes[0].text;
}

// ---------------------------------------------------------------------------------------------
// The data file's name.

TEST_F(BurnCueTest, DataFileNameKeepsItsCaseAndBlanks) {
  const std::string quoted = Sized("My Disc.BIN", 10 * 2048);
  ASSERT_TRUE(Load({"FILE \"My Disc.BIN\" BINARY", "TRACK 01 MODE1/2048", "INDEX 01 00:00:00"}));
  EXPECT_EQ(dataFile, quoted);
  EXPECT_EQ(tracks.size(), 1u);

  const std::string plain = Sized("Plain.Bin", 20 * 2048);
  ASSERT_TRUE(Load({"file Plain.Bin binary", "TRACK 01 MODE1/2048", "INDEX 01 00:00:00"}));
  EXPECT_EQ(dataFile, plain);

  // A name with a folder of its own is taken as it stands.
  const std::string elsewhere = Sized("sub/far.bin", 30 * 2048);
  ASSERT_TRUE(Load({"FILE \"" + elsewhere + "\" BINARY", "TRACK 01 MODE1/2048", "INDEX 01 00:00:00"}));
  EXPECT_EQ(dataFile, elsewhere);
  EXPECT_EQ(total, 30u);
  EXPECT_TRUE(interaction.boxes.empty()) << testing::PrintToString(interaction.Texts());
}

TEST_F(BurnCueTest, MissingDataFileIsNamedAsTheSheetWritesIt) {
  Sized("my disc.bin", 10 * 2048);  // only differs in case: another file on Linux
  const std::string absent = Folder() + "nowhere/x.bin";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"FILE \"MY DISC.BIN\" BINARY", "File 'MY DISC.BIN' does not exist."},
      {"FILE Gone.bin BINARY", "File 'Gone.bin' does not exist."},
      {"FILE \"" + absent + "\" BINARY", "File '" + absent + "' does not exist."},
      {"FILE \"sub\" BINARY", "File 'sub' does not exist."},  // a folder is no data file
  };
  tree.Folder("sub");
  for (const auto& [line, message] : cases) {
    SCOPED_TRACE(line);
    interaction.boxes.clear();
    EXPECT_FALSE(Load({line, "TRACK 01 MODE1/2048", "INDEX 01 00:00:00"}));
    EXPECT_EQ(interaction.boxes, (std::vector<Box>{{Box::Kind::Error, message}}));
  }
}

TEST_F(BurnCueTest, ByteOrderMarkBeforeFileIsSkipped) {
  Sized("image.bin", 10 * 2048);
  ASSERT_TRUE(Load({"\xEF\xBB\xBF" "FILE image.bin BINARY", "TRACK 01 MODE1/2048", "INDEX 01 00:00:00"}));
  EXPECT_EQ(total, 10u);
}

// ---------------------------------------------------------------------------------------------
// Lines one by one.

TEST_F(BurnCueTest, LinesGiveTheirKindAndTexts) {
  Sized("a b.bin", 1);
  struct Case {
    std::string line;
    BurnCueLineKind kind;
    BurnCueTexts texts;
  };
  using enum BurnCueLineKind;
  const std::vector<Case> cases = {
      {"FILE \"a b.bin\" binary", File, {"a b.bin", "BINARY", "", ""}},
      {"FILE \"a b.bin\"", Invalid, {}},
      {"FILE \"a b.bin\" WAVE", Invalid, {}},
      {"REM SESSION 02", Rem, {"SESSION", "02", "", ""}},
      {"Rem Session 2", Rem, {"SESSION", "2", "", ""}},
      {"REM SESSION", Invalid, {}},
      {"REM SESSION x", Invalid, {}},
      {"REM DATE 1999", Invalid, {}},
      {"TRACK 07 mode2/2352", Track, {"07", "MODE2/2352", "", ""}},
      {"TRACK 07 MODE2/2352 extra", Track, {"07", "MODE2/2352", "", ""}},
      {"TRACK 07", Invalid, {}},
      {"TRACK 7x AUDIO", Invalid, {}},
      {"TRACK 01 CDG", Invalid, {}},
      {"INDEX 01 12:34:56", Index, {"01", "12", "34", "56"}},
      {"INDEX 9 1:2:3", Index, {"9", "1", "2", "3"}},  // numbers and times are checked by the sheet's reader
      {"INDEX 01 12:34", Invalid, {}},
      {"PREGAP 00:02:00", Invalid, {}},
      {"FLAGS DCP PRE", Invalid, {}},
      {"", Invalid, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    BurnCueTexts texts = {"stale", "stale", "stale", "stale"};
    EXPECT_EQ(ParseBurnCueLine(c.line, Folder(), texts, interaction), c.kind);
    if (c.kind != Invalid) {
      EXPECT_EQ(texts, c.texts);
    }
  }
  EXPECT_TRUE(interaction.boxes.empty()) << testing::PrintToString(interaction.Texts());
}

TEST_F(BurnCueTest, RelativeNamesAreLookedForBesideTheSheet) {
  Sized("sub/in.bin", 1);
  BurnCueTexts texts;
  const std::string folder = Folder() + "sub";
  EXPECT_EQ(ParseBurnCueLine("FILE in.bin BINARY", folder, texts, interaction), BurnCueLineKind::File);
  EXPECT_EQ(ParseBurnCueLine("FILE in.bin BINARY", folder + "/", texts, interaction), BurnCueLineKind::File);
  EXPECT_EQ(ParseBurnCueLine("FILE in.bin BINARY", Folder(), texts, interaction), BurnCueLineKind::Invalid);
  EXPECT_EQ(interaction.Texts(), std::vector<std::string>{"File 'in.bin' does not exist."});
}

// ---------------------------------------------------------------------------------------------
// Form 1 or Form 2, from the sub-mode byte of a MODE2/2352 track's first sector.

TEST_F(BurnCueTest, Mode2FormComesFromTheSubModeByte) {
  // Sector 0: Form 1 (data, bit 0x20 clear); sector 10: Form 2; the file ends at sector 20.
  std::string bytes;
  for (int i = 0; i < 20; ++i) bytes += RawSector(i < 10 ? 0x08 : 0x20);
  const auto path = tree.File("mixed.bin", bytes);
  const FileDescriptor data(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_GE(data.Get(), 0);

  struct Case {
    uint8_t minute, second, frame;
    uint8_t form;
  };
  const std::vector<Case> cases = {
      {0, 0, 0x00, 1}, {0, 0, 0x09, 1}, {0, 0, 0x10, 2}, {0, 0, 0x19, 2},
      {0, 0, 0x20, kFormBeyondFile}, {0, 0, 0x21, kFormBeyondFile}, {0x99, 0x59, 0x74, kFormBeyondFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "frame " << std::hex << int(c.frame));
    TMyTrack track;
    track.Mode = BurnMode::Mode2_2352;
    track.StartMinute = c.minute;
    track.StartSecond = c.second;
    track.StartFrame = c.frame;
    DetectMode2Form(data.Get(), track, bytes.size());
    EXPECT_EQ(track.Form, c.form);
  }
}

TEST_F(BurnCueTest, SheetSetsFormsOfMode2TracksAndTheirWriteLayout) {
  std::string bytes;
  for (int i = 0; i < 20; ++i) bytes += RawSector(i < 10 ? 0x08 : 0x20);
  bytes += std::string(5 * 2048, 'x');
  tree.File("mixed.bin", bytes);
  ASSERT_TRUE(Load({"FILE mixed.bin BINARY", "TRACK 01 MODE2/2352", "INDEX 01 00:00:00", "TRACK 02 MODE2/2352",
                    "INDEX 01 00:00:10", "TRACK 03 MODE1/2048", "INDEX 01 00:00:20"}));
  ASSERT_EQ(tracks.size(), 3u);
  EXPECT_EQ(tracks[0].Form, 1);
  EXPECT_EQ(tracks[1].Form, 2);
  EXPECT_EQ(tracks[2].Form, 0);  // not a MODE2/2352 track: left alone
  EXPECT_EQ(std::vector<uint32_t>({tracks[0].Length, tracks[1].Length, tracks[2].Length}),
            std::vector<uint32_t>({10, 10, 5}));

  const TrackWriteLayout form1 = WriteLayout(tracks[0]);
  EXPECT_EQ(std::make_tuple(form1.dataBlockType, form1.bytesWritten, form1.userDataOffset),
            std::make_tuple(uint8_t{10}, 2048u, 24u));
  const TrackWriteLayout form2 = WriteLayout(tracks[1]);
  EXPECT_EQ(std::make_tuple(form2.dataBlockType, form2.bytesWritten, form2.userDataOffset),
            std::make_tuple(uint8_t{12}, 2324u, 24u));
}

}  // namespace
}  // namespace voluminar::burn
