// The verify after a burn: it passes for every kind of track as written, reads before the tray
// opens, and names the first block that differs from the image or will not read.

#include <gtest/gtest.h>

#include "burn_fixture.h"
#include "core/burn/burn_messages.h"

namespace voluminar::test {
namespace {

using ::testing::PrintToString;

class BurnVerifyTest : public BurnFixture {
 protected:
  // A cue sheet of one track per mode keyword, all in one .bin; 30 sectors each.
  fs::path MixedSheet() {
    std::string bin = Mode1Sectors(Pattern(30 * 2048, 1));
    bin += Mode2Sectors(30, 0x08, 2);  // Form 1
    bin += Pattern(30 * kRawSectorSize, 3);
    std::vector<std::string> sheet = {"FILE \"mixed.bin\" BINARY", "TRACK 01 MODE1/2352", "INDEX 01 00:00:00",
                                      "TRACK 02 MODE2/2352", "INDEX 01 00:00:30", "TRACK 03 AUDIO",
                                      "INDEX 01 00:00:60"};
    Image("mixed.bin", bin);
    return Sheet("mixed.cue", sheet);
  }
  fs::path Form2Sheet() {
    Image("form2.bin", Mode2Sectors(30, 0x20, 4));
    return Sheet("form2.cue", {"FILE \"form2.bin\" BINARY", "TRACK 01 MODE2/2352", "INDEX 01 00:00:00"});
  }
  // A track in each of its data files, as rippers write them.
  fs::path FilePerTrackSheet() {
    Image("one.bin", Mode1Sectors(Pattern(30 * 2048, 7)));
    Image("two.bin", Pattern(40 * kRawSectorSize, 8));
    return Sheet("apart.cue", {"FILE \"one.bin\" BINARY", "TRACK 01 MODE1/2352", "INDEX 01 00:00:00",
                               "FILE \"two.bin\" BINARY", "TRACK 02 AUDIO", "INDEX 00 00:00:00", "INDEX 01 00:00:10"});
  }
  fs::path FormlessSheet() {
    Image("formless.bin", Pattern(30 * 2336, 5));
    return Sheet("formless.cue", {"FILE \"formless.bin\" BINARY", "TRACK 01 MODE2/2336", "INDEX 01 00:00:00"});
  }
};

TEST_F(BurnVerifyTest, PassesForEveryKindOfTrackAndReadsBeforeTheEject) {
  const struct {
    const char* name;
    MediumType type;
    fs::path image;
  } cases[] = {
      // 1000 bytes short of whole sectors: the padding of the last one is compared too.
      {".iso", MediumType::CdR, Image("disc.iso", Pattern(50 * 2048 - 1000, 6))},
      {".iso on a DVD+R", MediumType::DvdPlusR, Image("disc.iso", Pattern(50 * 2048 - 1000, 6))},
      {"Mode 1, Form 1, audio", MediumType::CdR, MixedSheet()},
      {"Form 2", MediumType::CdR, Form2Sheet()},
      {"formless Mode 2", MediumType::CdR, FormlessSheet()},
      {"a data file a track", MediumType::CdR, FilePerTrackSheet()},
      {"Mode 2 on a DVD+R", MediumType::DvdPlusR, Form2Sheet()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InsertBlank(c.type);
    log_.lines.clear();
    BurnOptions options;
    options.verify = true;
    ASSERT_TRUE(Burn(c.image, options)) << PrintToString(interaction_.Texts()) << PrintToString(log_.lines);
    ASSERT_GE(log_.lines.size(), 2u);
    EXPECT_EQ(log_.lines.end()[-2], (LogLine{LogKind::Information, "Verifying ..."}));
    EXPECT_EQ(log_.lines.back(), (LogLine{LogKind::Information, "Verify passed"}));
    std::size_t lastRead = 0, eject = 0;
    for (std::size_t i = 0; i < sent_.size(); ++i) {
      if (sent_[i].Opcode() == 0x28 || sent_[i].Opcode() == 0xBE) lastRead = i;
      if (sent_[i].Opcode() == 0x1B) eject = i;
    }
    EXPECT_GT(lastRead, 0u);
    EXPECT_LT(lastRead, eject);
    ExpectTrayLetGo(true);
  }
}

// The drive gives back another byte than the image holds, or none: the verify names the block.
TEST_F(BurnVerifyTest, NamesTheFirstBlockThatDiffersOrWillNotRead) {
  const struct {
    const char* name;
    std::function<fs::path()> image;
    uint32_t lba;
    std::size_t track;
    std::size_t byteInSector;  // of the recorded 2352 bytes, inside what the burn wrote
    bool unreadable;
  } cases[] = {
      {"Mode 1 data", [&] { return Image("disc.iso", Pattern(100 * 2048, 7)); }, 77, 1, 16 + 2047, false},
      {"Form 1 data", [&] { return MixedSheet(); }, 41, 2, 24, false},
      {"an audio sample", [&] { return MixedSheet(); }, 89, 3, 2351, false},
      {"Form 2 data", [&] { return Form2Sheet(); }, 0, 1, 24 + 2323, false},
      {"formless Mode 2 data", [&] { return FormlessSheet(); }, 29, 1, 16, false},
      {"an unreadable data block", [&] { return MixedSheet(); }, 12, 1, 0, true},
      {"an unreadable audio block", [&] { return MixedSheet(); }, 60, 3, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InsertBlank(MediumType::CdR);
    log_.lines.clear();
    const fs::path image = c.image();
    std::vector<burn::TMyTrack> tracks;
    Burner burner(lib_->Context(), *lib_->Current(), tracks, &log_, gauge_);
    BurnOptions options;
    options.eject = false;
    ASSERT_TRUE(burner.BurnImage(image.string(), options)) << PrintToString(interaction_.Texts());
    ASSERT_TRUE(burner.Verify()) << PrintToString(log_.lines);

    if (c.unreadable) {
      EditMedium([&](Medium& m) { m.faults.unreadable.push_back({c.lba, c.lba}); });
    } else {
      const std::string sector = RecordedSector(c.lba);
      PatchBytes(medium_ + ".sectors", std::size_t{c.lba} * kRawSectorSize + c.byteInSector,
                 std::string(1, static_cast<char>(sector[c.byteInSector] ^ 0x01)));
    }
    log_.lines.clear();
    EXPECT_FALSE(burner.Verify());
    EXPECT_EQ(log_.lines.back(),
              (LogLine{LogKind::Error, c.unreadable ? burn::VerifyUnreadableMessage(c.lba, c.track)
                                                    : burn::VerifyDiffersMessage(c.lba, c.track)}));
    EXPECT_TRUE(interaction_.boxes.empty()) << "said in the log alone: " << PrintToString(interaction_.Texts());
  }
  EXPECT_EQ(burn::VerifyDiffersMessage(77, 1), "Verify failed: block 77 of track 1 differs from the image.");
}

TEST_F(BurnVerifyTest, CancelledVerifyFailsTheBurnAndLetsTheTrayGo) {
  InsertBlank(MediumType::CdR);
  const fs::path iso = Image("disc.iso", Pattern(200 * 2048, 8));
  // The burn lets events through before each of its 10 writes; the verify is stopped in its
  // third read.
  interaction_.cancelAfterPumps = 13;
  BurnOptions options;
  options.verify = true;
  EXPECT_FALSE(Burn(iso, options));
  interaction_.cancelAfterPumps = -1;
  EXPECT_EQ(log_.lines.back(), (LogLine{LogKind::Error, "Verify cancelled"}));
  EXPECT_EQ(Disc().status, DiscStatus::Complete) << "the disc itself was burned";
  ExpectTrayLetGo(true);
}

}  // namespace
}  // namespace voluminar::test
