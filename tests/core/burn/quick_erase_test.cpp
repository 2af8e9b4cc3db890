// Quick erase on the emulated recorder: a rewritable disc made blank; a write-once disc, an
// empty drive, a write-protected disc and a drive that refuses each refused with the reason,
// the tray left where it was.

#include <gtest/gtest.h>

#include "burn_fixture.h"
#include "core/burn/burn_messages.h"
#include "core/drive/disc_info.h"

namespace voluminar::test {
namespace {

using ::testing::PrintToString;

class QuickEraseTest : public BurnFixture {};

TEST_F(QuickEraseTest, RewritableDiscsAreMadeBlankOthersRefusedSayingWhy) {
  const fs::path iso = Image("disc.iso", Pattern(40 * 2048, 1));
  const auto writtenCdRw = [&](const std::function<void(Medium&)>& change) {
    return [&, change] {
      InsertWrittenCdRw(iso);
      EditMedium(change);
    };
  };
  const std::vector<LogLine> started = {{LogKind::Information, "Starting quick erase ..."}};
  const struct {
    const char* name;
    std::function<void()> insert;
    bool erased;
    std::vector<std::string> boxes;
    std::vector<LogLine> log;
    bool blankSent;
    bool trayOpens;  // only an erase the drive took ends with the tray open
  } cases[] = {
      {"CD-RW with data", [&] { InsertWrittenCdRw(iso); }, true, {}, started, true, true},
      {"blank CD-R", [&] { InsertBlank(MediumType::CdR); }, false,
       {burn::NotRewritableMessage(medium_, "CD-R")}, {}, false, false},
      {"empty drive", [&] { InsertBlank(MediumType::None); }, false,
       {burn::NotReadyMessage(medium_, "no disc in the drive (sense 2/3A/01)")}, {}, false, false},
      // Root may write a 0444 file, but not a disc whose tab is set.
      {"read-only medium file",
       [&] {
         InsertWrittenCdRw(iso);
         fs::permissions(medium_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       false, {burn::EraseRefusedMessage(medium_, "the disc is write protected (sense 7/27/00)")}, started, true, false},
      {"drive refuses BLANK", writtenCdRw([](Medium& m) { m.faults.refusedOpcodes.push_back(0xA1); }), false,
       {burn::EraseRefusedMessage(medium_, "the drive does not know the command (sense 5/20/00)")}, started, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    interaction_.boxes.clear();
    log_.lines.clear();
    fs::remove(medium_);  // a read-only one keeps its mode when replaced
    c.insert();
    const std::size_t tracksBefore = Disc().tracks.size();
    sent_.clear();
    paused_ = {};
    EXPECT_EQ(lib_->QuickErase(), c.erased);
    EXPECT_EQ(interaction_.Texts(), c.boxes);
    EXPECT_EQ(log_.lines, c.log);
    ExpectTrayLetGo(c.trayOpens);
    EXPECT_EQ(paused_.count(), 0) << "the drive was ready; nothing to wait for";
    const std::vector<SentCommand> blanks = Sent(0xA1);
    if (!c.blankSent) {
      EXPECT_TRUE(blanks.empty()) << "no BLANK for a disc that cannot take it";
      continue;
    }
    ASSERT_EQ(blanks.size(), 1u);
    EXPECT_EQ(blanks[0].cdb[1], 1) << "minimal blank, not immediate";
    EXPECT_EQ(ReadBigEndian32(&blanks[0].cdb[2]), 0u);
    if (!c.erased) {
      EXPECT_EQ(Disc().tracks.size(), tracksBefore) << "a refused erase changes nothing";
      continue;
    }
    lib_->LoadEject(true);
    TDiscInfo info;
    ASSERT_TRUE(lib_->GetDiscInfo(*lib_->Current(), info));
    EXPECT_TRUE(info.Blank);
    EXPECT_TRUE(Disc().tracks.empty());
  }
}

// An erased disc takes a new burn.
TEST_F(QuickEraseTest, ErasedDiscIsBurnedAgain) {
  const fs::path iso = Image("disc.iso", Pattern(40 * 2048, 2));
  InsertWrittenCdRw(iso);
  EXPECT_FALSE(Burn(iso));
  EXPECT_EQ(interaction_.Texts(), (std::vector<std::string>{burn::kDiscNotEmpty}));
  lib_->LoadEject(true);
  ASSERT_TRUE(lib_->QuickErase());
  lib_->LoadEject(true);
  ASSERT_TRUE(Burn(iso)) << PrintToString(interaction_.Texts());
  ASSERT_EQ(Disc().tracks.size(), 1u);
  EXPECT_EQ(Disc().tracks[0].length, 40u);
}

}  // namespace
}  // namespace voluminar::test
