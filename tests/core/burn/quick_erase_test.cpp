// Quick erase on the emulated recorder: a rewritable disc made blank, a write-once disc
// refused by the drive, an empty drive; the tray opens after every erase that was sent.

#include <gtest/gtest.h>

#include "burn_fixture.h"
#include "core/burn/burn_messages.h"
#include "core/drive/disc_info.h"

namespace voluminar::test {
namespace {

using ::testing::PrintToString;

class QuickEraseTest : public BurnFixture {};

TEST_F(QuickEraseTest, RewritableDiscsAreMadeBlankOthersRefused) {
  const fs::path iso = Image("disc.iso", Pattern(40 * 2048, 1));
  const struct {
    const char* name;
    std::function<void()> insert;
    bool erased;
    std::vector<std::string> boxes;
    std::vector<LogLine> log;
    bool trayOpens;
  } cases[] = {
      {"CD-RW with data", [&] { InsertWrittenCdRw(iso); }, true, {}, {{LogKind::Information, "Starting quick erase ..."}}, true},
      {"blank CD-R", [&] { InsertBlank(MediumType::CdR); }, false, {}, {{LogKind::Information, "Starting quick erase ..."}}, true},
      {"empty drive", [&] { InsertBlank(MediumType::None); }, false, {burn::kDeviceNotReady}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    interaction_.boxes.clear();
    log_.lines.clear();
    c.insert();
    sent_.clear();
    EXPECT_EQ(lib_->QuickErase(), c.erased);
    EXPECT_EQ(interaction_.Texts(), c.boxes);
    EXPECT_EQ(log_.lines, c.log);
    ExpectTrayLetGo(c.trayOpens);
    const std::vector<SentCommand> blanks = Sent(0xA1);
    if (!c.trayOpens) {
      EXPECT_TRUE(blanks.empty()) << "nothing sent to an empty drive";
      continue;
    }
    ASSERT_EQ(blanks.size(), 1u);
    EXPECT_EQ(blanks[0].cdb[1], 1) << "minimal blank, not immediate";
    EXPECT_EQ(ReadBigEndian32(&blanks[0].cdb[2]), 0u);
    if (!c.erased) continue;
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
