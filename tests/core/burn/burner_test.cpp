// Burns onto the emulated recorder: what the drive is sent for each kind of image (write
// parameters by mode, 20 sectors a write, the closes), what it records, the refusals before
// anything is written, failures and cancels part way, and the tray let go on every way out.

#include <gtest/gtest.h>

#include <algorithm>

#include "burn_fixture.h"
#include "core/burn/burn_messages.h"
#include "core/burn/drive_ready_wait.h"
#include "support/ecma130_check.h"

namespace voluminar::test {
namespace {

using ::testing::PrintToString;

// The write parameters page a MODE SELECT carried (behind its 8-byte header).
const uint8_t* Page(const SentCommand& select) { return select.dataOut.data() + 8; }

uint32_t WriteLba(const SentCommand& write) { return ReadBigEndian32(&write.cdb[2]); }
uint16_t WriteCount(const SentCommand& write) { return ReadBigEndian16(&write.cdb[7]); }

class BurnerTest : public BurnFixture {
 protected:
  std::size_t IndexOf(uint8_t opcode, bool last = false) const {
    std::size_t found = sent_.size();
    for (std::size_t i = 0; i < sent_.size(); ++i)
      if (sent_[i].Opcode() == opcode) {
        found = i;
        if (!last) break;
      }
    return found;
  }
};

TEST_F(BurnerTest, MillionByteIsoIsOneMode1TrackOf489SectorsWrittenTwentyAtATime) {
  InsertBlank(MediumType::CdR);
  const std::string bytes = Pattern(1'000'000, 1);
  ASSERT_TRUE(Burn(Image("disc.iso", bytes))) << PrintToString(interaction_.Texts());
  EXPECT_TRUE(interaction_.boxes.empty()) << PrintToString(interaction_.Texts());

  ASSERT_EQ(lib_->TrackList().size(), 1u);
  EXPECT_EQ(lib_->TrackList()[0].Mode, burn::BurnMode::Mode1_2048);
  EXPECT_EQ(lib_->TrackList()[0].Length, 489u);

  const std::vector<SentCommand> selects = Sent(0x55);
  ASSERT_EQ(selects.size(), 1u);
  const uint8_t* page = Page(selects[0]);
  EXPECT_EQ(page[2], 0x40 | 1) << "track at once, buffer-underrun protection, no test write";
  EXPECT_EQ(page[3] >> 6, 0) << "no next session: closing the session closes the disc";
  EXPECT_EQ(page[3] & 0x0F, 4);
  EXPECT_EQ(page[4], 8);

  const std::vector<SentCommand> writes = Sent(0x2A);
  ASSERT_EQ(writes.size(), 25u);
  for (std::size_t i = 0; i < writes.size(); ++i) {
    EXPECT_EQ(WriteLba(writes[i]), i * 20) << i;
    EXPECT_EQ(WriteCount(writes[i]), i < 24 ? 20 : 9) << i;
    EXPECT_EQ(writes[i].transferLength, WriteCount(writes[i]) * 2048u) << i;
  }
  // The cache is flushed after the last write, then the track and the session are closed.
  const std::vector<SentCommand> closes = Sent(0x5B);
  ASSERT_EQ(closes.size(), 2u);
  EXPECT_EQ(closes[0].cdb[2], 1);
  EXPECT_EQ(ReadBigEndian16(&closes[0].cdb[4]), 1);
  EXPECT_EQ(closes[1].cdb[2], 2);
  EXPECT_LT(IndexOf(0x2A, true), IndexOf(0x35));
  EXPECT_LT(IndexOf(0x35), IndexOf(0x5B));
  EXPECT_EQ(log_.lines, (std::vector<LogLine>{{LogKind::Information, "Lead-in and Lead-out"}}));

  const Medium disc = Disc();
  ASSERT_EQ(disc.tracks.size(), 1u);
  EXPECT_EQ(disc.tracks[0].length, 489u);
  EXPECT_FALSE(disc.tracks[0].open);
  EXPECT_EQ(disc.status, DiscStatus::Complete);
  const std::string recorded = Recorded();
  ASSERT_EQ(recorded.size(), 489 * kRawSectorSize);
  std::string padded = bytes;
  padded.resize(489 * 2048, '\0');
  for (std::size_t i = 0; i < 489; ++i)
    ASSERT_EQ(recorded.compare(i * kRawSectorSize + 16, 2048, padded, i * 2048, 2048), 0) << "sector " << i;
  EXPECT_EQ(CheckRawSector(reinterpret_cast<const uint8_t*>(recorded.data() + 488 * kRawSectorSize)), "");

  ASSERT_FALSE(gauge_.positions.empty());
  EXPECT_TRUE(std::is_sorted(gauge_.positions.begin(), gauge_.positions.end() - 1));
  EXPECT_EQ(gauge_.positions.end()[-2], 100);
  EXPECT_EQ(gauge_.positions.back(), 0) << "the gauge is reset at the end";
  EXPECT_GE(interaction_.eventPumps, 25);
  ExpectTrayLetGo(true);
}

// One track of each mode from a cue sheet: the write parameters, the bytes each block sends,
// and what the drive recorded from them.
TEST_F(BurnerTest, EachModeIsWrittenWithItsParametersAndUserData) {
  constexpr uint32_t kSectors = 45;
  const std::string whole = Mode2Sectors(kSectors, 0x08, 5);
  std::string headerless;
  for (uint32_t i = 0; i < kSectors; ++i) headerless += whole.substr(i * kRawSectorSize + 16, 2336);
  const struct {
    const char* keyword;
    std::string bin;
    uint32_t imageSector;  // bytes a sector takes in the .bin
    uint8_t blockType, sessionFormat;
    uint16_t pause;
    uint32_t blockBytes;  // sent to the drive per block
    uint32_t fromImage;   // where in the image's sector they start
    uint32_t inRecorded;  // where in the recorded 2352-byte sector they land
    SectorMode recordedMode;
    bool checked;  // a sector with EDC/ECC to check
    bool asInImage;  // every recorded sector is the image's, byte for byte
  } cases[] = {
      {"AUDIO", Pattern(kSectors * 2352, 2), 2352, 0, 0x00, 150, 2352, 0, 0, SectorMode::Audio, false, true},
      {"MODE1/2048", Pattern(kSectors * 2048, 3), 2048, 8, 0x00, 0, 2048, 0, 16, SectorMode::Mode1, true, false},
      {"MODE1/2352", Mode1Sectors(Pattern(kSectors * 2048, 4)), 2352, 8, 0x00, 0, 2048, 16, 16, SectorMode::Mode1, true,
       true},
      {"MODE2/2336", headerless, 2336, 9, 0x20, 0, 2336, 0, 16, SectorMode::Mode2, false, false},
      {"MODE2/2352 Form 1", Mode2Sectors(kSectors, 0x08, 6), 2352, 9, 0x20, 0, 2336, 16, 16, SectorMode::Mode2, false,
       true},
      {"MODE2/2352 Form 2", Mode2Sectors(kSectors, 0x62, 7), 2352, 9, 0x20, 0, 2336, 16, 16, SectorMode::Mode2, false,
       true},
      {"MODE2/2352 mixed forms", MixedFormSectors(kSectors, 8), 2352, 9, 0x20, 0, 2336, 16, 16, SectorMode::Mode2,
       false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.keyword) + " block type " + std::to_string(c.blockType));
    InsertBlank(MediumType::CdR);
    Image("t.bin", c.bin);
    const std::string keyword = std::string(c.keyword).substr(0, std::string(c.keyword).find(' '));
    ASSERT_TRUE(Burn(Sheet("t.cue", {"FILE \"t.bin\" BINARY", "TRACK 01 " + keyword, "INDEX 01 00:00:00"})))
        << PrintToString(interaction_.Texts());

    const std::vector<SentCommand> selects = Sent(0x55);
    ASSERT_EQ(selects.size(), 1u);
    const uint8_t* page = Page(selects[0]);
    EXPECT_EQ(page[4], c.blockType);
    EXPECT_EQ(page[8], c.sessionFormat);
    EXPECT_EQ(ReadBigEndian16(&page[14]), c.pause);
    const std::vector<SentCommand> writes = Sent(0x2A);
    ASSERT_EQ(writes.size(), 3u);
    for (const SentCommand& write : writes) EXPECT_EQ(write.transferLength, WriteCount(write) * c.blockBytes);

    const Medium disc = Disc();
    ASSERT_EQ(disc.tracks.size(), 1u);
    EXPECT_EQ(disc.tracks[0].mode, c.recordedMode);
    EXPECT_EQ(disc.tracks[0].length, kSectors);
    const std::string recorded = Recorded();
    ASSERT_EQ(recorded.size(), kSectors * kRawSectorSize);
    for (uint32_t i = 0; i < kSectors; ++i) {
      ASSERT_EQ(recorded.compare(std::size_t{i} * kRawSectorSize + c.inRecorded, c.blockBytes, c.bin,
                                 std::size_t{i} * c.imageSector + c.fromImage, c.blockBytes),
                0)
          << "sector " << i;
      if (c.checked) {
        ASSERT_EQ(CheckRawSector(reinterpret_cast<const uint8_t*>(recorded.data() + i * kRawSectorSize)), "") << i;
      }
    }
    // Sync, header, each sector's own sub-header and error codes: a backup gives the image back.
    if (c.asInImage) {
      EXPECT_TRUE(recorded == c.bin);
    }
  }
}

TEST_F(BurnerTest, BinImagesAskWhichModeTheyAreWrittenIn) {
  const std::string blocks = Pattern(30 * 2048, 8);
  const std::string mode2 = MixedFormSectors(30, 9);
  const struct {
    const char* name;
    std::string bin;
    Answer answer;
    const char* question;
    uint32_t blockBytes;  // sent to the drive per block
  } cases[] = {
      {"raw, yes", Mode1Sectors(blocks), Answer::Yes, burn::kRawBinQuestion, 2048},
      {"plain, yes", blocks, Answer::Yes, burn::kPlainBinQuestion, 2048},
      {"raw Mode 2, yes", mode2, Answer::Yes, burn::kRawMode2BinQuestion, 2336},
      {"raw, no", Mode1Sectors(blocks), Answer::No, burn::kRawBinQuestion, 0},
      {"plain, no", blocks, Answer::No, burn::kPlainBinQuestion, 0},
      {"raw Mode 2, no", mode2, Answer::No, burn::kRawMode2BinQuestion, 0},
      {"shorter than a sync pattern", "tiny", Answer::No, burn::kPlainBinQuestion, 0},
      {"a sync pattern and no header", Mode1Sectors(blocks).substr(0, 14), Answer::No, burn::kRawBinQuestion, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    interaction_.boxes.clear();
    InsertBlank(MediumType::CdR);
    interaction_.Answers({c.answer});
    const bool burned = Burn(Image("disc.BIN", c.bin));
    EXPECT_EQ(burned, c.answer == Answer::Yes);
    EXPECT_EQ(interaction_.Texts(), (std::vector<std::string>{c.question}));
    ExpectTrayLetGo(burned);  // answered No, nothing was written and the tray stays
    if (!burned) {
      EXPECT_TRUE(Sent(0x2A).empty());
      continue;
    }
    // Of Mode 1 sectors only the user data reach the drive, taken from byte 16 of raw sectors;
    // of Mode 2 ones all behind the header, whatever their form.
    for (const SentCommand& write : Sent(0x2A)) EXPECT_EQ(write.transferLength, WriteCount(write) * c.blockBytes);
    const std::string recorded = Recorded();
    ASSERT_EQ(recorded.size(), 30 * kRawSectorSize);
    if (c.blockBytes == 2336) {
      EXPECT_TRUE(recorded == c.bin) << "every sector as the image holds it";
      continue;
    }
    for (std::size_t i = 0; i < 30; ++i)
      ASSERT_EQ(recorded.compare(i * kRawSectorSize + 16, 2048, blocks, i * 2048, 2048), 0) << i;
  }
}

TEST_F(BurnerTest, CueOfOneDataAndTenAudioTracksClosesElevenTracksThenTheSession) {
  InsertBlank(MediumType::CdR);
  std::string bin = Mode1Sectors(Pattern(30 * 2048, 9));
  std::vector<std::string> sheet = {"FILE \"mixed disc.bin\" BINARY", "TRACK 01 MODE1/2352", "INDEX 01 00:00:00"};
  for (int t = 2; t <= 11; ++t) {
    sheet.push_back("TRACK " + TrackNumberText(t) + " AUDIO");
    sheet.push_back("INDEX 01 " + MsfText(bin.size() / kRawSectorSize));
    bin += Pattern(10 * kRawSectorSize, static_cast<uint32_t>(t));
  }
  Image("mixed disc.bin", bin);
  ASSERT_TRUE(Burn(Sheet("mixed.cue", sheet))) << PrintToString(interaction_.Texts());
  EXPECT_TRUE(interaction_.boxes.empty());

  const std::vector<SentCommand> closes = Sent(0x5B);
  ASSERT_EQ(closes.size(), 12u);
  for (uint16_t t = 1; t <= 11; ++t) {
    EXPECT_EQ(closes[t - 1].cdb[2], 1) << "track " << t;
    EXPECT_EQ(ReadBigEndian16(&closes[t - 1].cdb[4]), t);
  }
  EXPECT_EQ(closes[11].cdb[2], 2) << "the session last";
  EXPECT_EQ(log_.lines, (std::vector<LogLine>{{LogKind::Information, "Lead-in and Lead-out"}}));
  const std::vector<SentCommand> selects = Sent(0x55);
  ASSERT_EQ(selects.size(), 11u);
  for (std::size_t i = 0; i < selects.size(); ++i) {
    EXPECT_EQ(Page(selects[i])[4], i == 0 ? 8 : 0) << i;
    EXPECT_EQ(Page(selects[i])[3] >> 6, 0) << "every track is in the last session";
  }

  const Medium disc = Disc();
  ASSERT_EQ(disc.tracks.size(), 11u);
  EXPECT_EQ(disc.status, DiscStatus::Complete);
  for (const MediumTrack& track : disc.tracks) {
    EXPECT_FALSE(track.open) << track.number;
    EXPECT_EQ(track.mode, track.number == 1 ? SectorMode::Mode1 : SectorMode::Audio);
    EXPECT_EQ(track.length, track.number == 1 ? 30u : 10u);
  }
  // Each audio track as it stands in the .bin, from the address the drive gave it.
  const std::string recorded = Recorded();
  for (std::size_t t = 1; t < 11; ++t)
    EXPECT_EQ(recorded.compare(std::size_t{disc.tracks[t].start} * kRawSectorSize, 10 * kRawSectorSize, bin,
                               (30 + 10 * (t - 1)) * kRawSectorSize, 10 * kRawSectorSize),
              0)
        << "track " << t + 1;
}

TEST_F(BurnerTest, RefusalsComeBeforeAnythingIsWritten) {
  const fs::path iso = Image("small.iso", Pattern(30 * 2048, 10));
  Image("two.bin", Mode1Sectors(Pattern(20 * 2048, 11)) + Pattern(20 * kRawSectorSize, 12));
  const fs::path multiSession = Sheet("multi.cue", {"FILE \"two.bin\" BINARY", "REM SESSION 01", "TRACK 01 MODE1/2352",
                                                    "INDEX 01 00:00:00", "REM SESSION 02", "TRACK 02 AUDIO",
                                                    "INDEX 01 00:00:20"});
  const fs::path audio = Sheet("audio.cue", {"FILE \"two.bin\" BINARY", "TRACK 01 MODE1/2352", "INDEX 01 00:00:00",
                                             "TRACK 02 AUDIO", "INDEX 01 00:00:20"});
  const fs::path formless = Sheet("formless.cue", {"FILE \"two.bin\" BINARY", "TRACK 01 MODE2/2336", "INDEX 01 00:00:00"});
  const fs::path notBcd = Sheet("hex.cue", {"FILE \"two.bin\" BINARY", "TRACK 01 MODE1/2352", "INDEX 01 00:00:00",
                                            "TRACK 02 AUDIO", "INDEX 01 00:00:1A"});
  const fs::path noData = Sheet("nodata.cue", {"FILE \"Gone.bin\" BINARY", "TRACK 01 AUDIO", "INDEX 01 00:00:00"});
  const fs::path behindTheEnd = Sheet("short.cue", {"FILE \"two.bin\" BINARY", "TRACK 01 MODE1/2352", "INDEX 01 00:00:00",
                                                    "TRACK 02 AUDIO", "INDEX 01 00:00:20", "TRACK 03 AUDIO",
                                                    "INDEX 01 00:01:00"});
  const auto blank = [this](MediumType type, uint32_t capacity = 0) {
    return [this, type, capacity] { InsertBlank(type, capacity); };
  };
  const struct {
    const char* name;
    std::function<void()> insert;
    fs::path image;
    std::vector<std::string> boxes;
  } cases[] = {
      {"second session", blank(MediumType::CdR), multiSession, {burn::kMultiSession}},
      {"AUDIO on a DVD+R", blank(MediumType::DvdPlusR), audio, {burn::kDvdTrackKinds}},
      {"MODE2/2336 on a DVD+R", blank(MediumType::DvdPlusR), formless, {burn::kDvdTrackKinds}},
      {"as many sectors as free blocks", blank(MediumType::CdR, 30), iso, {burn::kInsufficientSpace}},
      {"CD-RW with data", [&] { InsertWrittenCdRw(iso); }, iso, {burn::kDiscNotEmpty}},
      {"time digit above 9", blank(MediumType::CdR), notBcd,
       {"'1A' is not a valid integer value\r" + notBcd.string() + ": line 5: \"INDEX 01 00:00:1A\""}},
      {"cue sheet's data file missing", blank(MediumType::CdR), noData,
       {"File 'Gone.bin' does not exist.\r" + noData.string() + ": line 1: \"FILE \"Gone.bin\" BINARY\""}},
      {"cue track starting behind its data file", blank(MediumType::CdR), behindTheEnd,
       {"Operation aborted\r" + behindTheEnd.string() +
        ": line 7: \"INDEX 01 00:01:00\": track 03 starts at sector 75; a track must start before the end of its "
        "data file (40 sectors)"}},
      {"no such file", blank(MediumType::CdR), tree_.Path() / "missing.iso", {}},
      {"another kind of file", blank(MediumType::CdR), Image("disc.img", Pattern(2048, 1)), {}},
      {"empty drive", blank(MediumType::None), iso, {burn::kDeviceNotReady}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    interaction_.boxes.clear();
    c.insert();
    EXPECT_FALSE(Burn(c.image));
    EXPECT_EQ(interaction_.Texts(), c.boxes);
    EXPECT_TRUE(Sent(0x2A).empty()) << "nothing written";
    // The eject asked for is an end of a burn; a refusal leaves the tray where it was, so the
    // next try does not meet "Device not ready.".
    ExpectTrayLetGo(false);
  }
  // One block more and the same image fits.
  InsertBlank(MediumType::CdR, 31);
  EXPECT_TRUE(Burn(iso)) << PrintToString(interaction_.Texts());
  // The multi-session message keeps its line break.
  EXPECT_NE(std::string(burn::kMultiSession).find("then\nuse 'Save as'"), std::string::npos);
}

TEST_F(BurnerTest, SecondTrackFailingToWriteEndsTheBurnWithTheFirstClosed) {
  Image("two.bin", Mode1Sectors(Pattern(30 * 2048, 13)) + Pattern(30 * kRawSectorSize, 14));
  const fs::path cue = Sheet("two.cue", {"FILE \"two.bin\" BINARY", "TRACK 01 MODE1/2352", "INDEX 01 00:00:00",
                                         "TRACK 02 AUDIO", "INDEX 01 00:00:30"});
  Medium blank = MakeBlankMedium(MediumType::CdR);
  blank.faults.unwritable.push_back({45, 45});
  Insert(blank);
  EXPECT_FALSE(Burn(cue));
  ASSERT_EQ(interaction_.boxes.size(), 1u);
  EXPECT_EQ(interaction_.boxes[0].text.rfind("Write10 error.", 0), 0u) << interaction_.boxes[0].text;
  EXPECT_NE(interaction_.boxes[0].text.find("LBA: 30"), std::string::npos) << "the write of blocks 30-49";
  EXPECT_TRUE(log_.lines.empty()) << "no session was closed: " << PrintToString(log_.lines);
  const Medium disc = Disc();
  ASSERT_EQ(disc.tracks.size(), 2u);
  EXPECT_FALSE(disc.tracks[0].open);
  EXPECT_EQ(disc.tracks[0].length, 30u);
  EXPECT_TRUE(disc.tracks[1].open);
  EXPECT_EQ(disc.tracks[1].length, 15u) << "what the drive took before the bad block";
  EXPECT_EQ(Sent(0x5B).size(), 1u);
  ExpectTrayLetGo(true);
}

TEST_F(BurnerTest, TestWriteLeavesTheDiscBlank) {
  InsertBlank(MediumType::CdR);
  BurnOptions options;
  options.testWrite = true;
  options.verify = true;
  ASSERT_TRUE(Burn(Image("disc.iso", Pattern(100 * 2048, 15)), options)) << PrintToString(interaction_.Texts());
  ASSERT_EQ(Sent(0x55).size(), 1u);
  EXPECT_EQ(Page(Sent(0x55)[0])[2] & 0x10, 0x10) << "the test write bit";
  EXPECT_EQ(Sent(0x2A).size(), 5u);
  ASSERT_EQ(Sent(0x5B).size(), 2u) << "the drive goes through closing the track and the session";
  EXPECT_EQ(Sent(0x5B)[0].cdb[2], 1);
  EXPECT_EQ(Sent(0x5B)[1].cdb[2], 2);
  EXPECT_TRUE(log_.lines.empty()) << "and nothing to verify: " << PrintToString(log_.lines);
  const Medium disc = Disc();
  EXPECT_TRUE(disc.tracks.empty());
  EXPECT_EQ(disc.status, DiscStatus::Empty);
  ExpectTrayLetGo(true);
}

// A test write of several tracks: the drive must place each after the last, closed, one as if
// it had been written, and the medium file must come out byte for byte as it went in.
TEST_F(BurnerTest, TestWritesOfSeveralTracksGoThroughAndLeaveTheMediumFileAsItWas) {
  Image("audio.bin", Pattern(30 * kRawSectorSize, 21) + Pattern(40 * kRawSectorSize, 22));
  Image("mixed.bin", Mode1Sectors(Pattern(25 * 2048, 23)) + Pattern(35 * kRawSectorSize, 24));
  const struct {
    const char* name;
    fs::path cue;
  } cases[] = {
      {"two audio tracks", Sheet("audio.cue", {"FILE \"audio.bin\" BINARY", "TRACK 01 AUDIO", "INDEX 01 00:00:00",
                                               "TRACK 02 AUDIO", "INDEX 01 00:00:30"})},
      {"data and audio", Sheet("mixed.cue", {"FILE \"mixed.bin\" BINARY", "TRACK 01 MODE1/2352", "INDEX 01 00:00:00",
                                             "TRACK 02 AUDIO", "INDEX 01 00:00:25"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InsertBlank(MediumType::CdR);
    fs::remove(medium_ + ".sectors");  // the real burn of the case before
    interaction_.boxes.clear();
    const std::string before = ReadFileBytes(medium_);
    BurnOptions options;
    options.testWrite = true;
    options.eject = false;  // an open tray is the one change the person asks for
    EXPECT_TRUE(Burn(c.cue, options)) << PrintToString(interaction_.Texts());
    EXPECT_TRUE(interaction_.boxes.empty()) << PrintToString(interaction_.Texts());
    EXPECT_EQ(ReadFileBytes(medium_), before);
    EXPECT_FALSE(fs::exists(medium_ + ".sectors")) << "a test write records nothing";
    const std::vector<SentCommand> closes = Sent(0x5B);
    ASSERT_EQ(closes.size(), 3u) << "two tracks and the session";
    EXPECT_EQ(closes[2].cdb[2], 2);
    // The simulated tracks are gone: the same image then burns for real from the start.
    EXPECT_TRUE(Burn(c.cue)) << PrintToString(interaction_.Texts());
    const Medium burned = Disc();
    ASSERT_EQ(burned.tracks.size(), 2u);
    EXPECT_EQ(burned.tracks[0].start, 0u);
    EXPECT_EQ(burned.status, DiscStatus::Complete);
  }
}

// A step of the burn the drive refuses names itself; no burn fails without a reason.
TEST_F(BurnerTest, ARefusedTrackInformationSaysSo) {
  for (const bool testWrite : {false, true}) {
    SCOPED_TRACE(testWrite ? "test write" : "burn");
    Medium blank = MakeBlankMedium(MediumType::CdR);
    blank.faults.refusedOpcodes.push_back(0x52);
    Insert(blank);
    interaction_.boxes.clear();
    BurnOptions options;
    options.testWrite = testWrite;
    EXPECT_FALSE(Burn(Image("disc.iso", Pattern(20 * 2048, 25)), options));
    EXPECT_EQ(interaction_.Texts(), std::vector<std::string>{burn::kCannotReadTrackInformation});
    EXPECT_TRUE(Sent(0x2A).empty());
    ExpectTrayLetGo(false);
  }
}

TEST_F(BurnerTest, CancelStopsWritingAndLetsTheTrayGo) {
  const fs::path iso = Image("disc.iso", Pattern(489 * 2048, 16));
  for (const bool eject : {true, false}) {
    SCOPED_TRACE(eject ? "eject" : "tray left closed");
    InsertBlank(MediumType::CdR);
    log_.lines.clear();
    interaction_.eventPumps = 0;
    interaction_.cancelAfterPumps = 5;
    BurnOptions options;
    options.eject = eject;
    EXPECT_FALSE(Burn(iso, options));
    EXPECT_EQ(log_.lines, (std::vector<LogLine>{{LogKind::Error, "Burning cancelled"}}));
    EXPECT_TRUE(interaction_.boxes.empty()) << PrintToString(interaction_.Texts());
    const std::size_t writes = Sent(0x2A).size();
    EXPECT_GE(writes, 1u);
    EXPECT_LT(writes, 25u);
    EXPECT_EQ(Sent(0x35).size(), 1u) << "the cache is still flushed";
    EXPECT_TRUE(Sent(0x5B).empty());
    const Medium disc = Disc();
    ASSERT_EQ(disc.tracks.size(), 1u);
    EXPECT_EQ(disc.tracks[0].length, writes * 20);
    ExpectTrayLetGo(eject);
  }
  interaction_.cancelAfterPumps = -1;
}

// A disc pulled out mid-burn: the write fails, the wait for the drive gives up after its limit
// (or at once when the person cancels), and the tray is still unlocked and opened.
TEST_F(BurnerTest, DriveThatNeverBecomesReadyAgainDoesNotHangTheBurn) {
  const fs::path iso = Image("disc.iso", Pattern(200 * 2048, 17));
  for (const long cancelAt : {-1L, 10L}) {
    SCOPED_TRACE(cancelAt < 0 ? "waiting" : "cancelled while waiting");
    InsertBlank(MediumType::CdR);
    interaction_.boxes.clear();
    interaction_.eventPumps = 0;
    interaction_.cancelAfterPumps = cancelAt;
    paused_ = {};
    interaction_.onPump = [this](long pumps) {
      if (pumps == 3) EditMedium([](Medium& m) { m.faults.alwaysNotReady = true; });
    };
    EXPECT_FALSE(Burn(iso));
    interaction_.onPump = {};
    ASSERT_EQ(interaction_.boxes.size(), 1u);
    EXPECT_EQ(interaction_.boxes[0].text.rfind("Write10 error.", 0), 0u) << interaction_.boxes[0].text;
    if (cancelAt < 0)
      EXPECT_GE(paused_, burn::kReadyWaitLimit);
    else
      EXPECT_LT(paused_, std::chrono::seconds(10));
    ExpectTrayLetGo(true);
  }
  interaction_.cancelAfterPumps = -1;
}

TEST_F(BurnerTest, NoBurnOrEraseWhileAnotherDriveOperationRuns) {
  InsertBlank(MediumType::CdRw);
  const fs::path iso = Image("disc.iso", Pattern(20 * 2048, 18));
  {
    const std::optional<DriveBusy::Token> other = lib_->BeginLongOperation();
    ASSERT_TRUE(other);
    EXPECT_FALSE(Burn(iso));
    EXPECT_FALSE(lib_->QuickErase());
    EXPECT_EQ(interaction_.Texts(), (std::vector<std::string>(2, burn::kDriveBusy)));
    EXPECT_TRUE(sent_.empty()) << "the drive was not asked anything";
  }
  EXPECT_TRUE(Burn(iso)) << "free again once the other one ended";
  EXPECT_FALSE(lib_->Busy());
}

}  // namespace
}  // namespace voluminar::test
