// Two burns at once on one medium would interleave their writes: while another process holds
// the drive, a burn, an erase and a backup are refused before anything reaches the drive.

#include <gtest/gtest.h>

#include "burn_fixture.h"
#include "core/drive/drive_messages.h"
#include "support/drive_holder.h"

namespace voluminar::test {
namespace {

using ::testing::PrintToString;

class DriveHeldElsewhereTest : public BurnFixture {};

TEST_F(DriveHeldElsewhereTest, LongOperationsAreRefusedAtOnceNamingTheDriveAndItsHolder) {
  InsertBlank(MediumType::CdRw);
  const fs::path iso = Image("disc.iso", Pattern(40 * 2048, 32));
  const std::string before = ReadFileBytes(medium_);
  {
    DriveHolder other(*lib_->Current());
    const struct {
      const char* name;
      std::function<bool()> run;
    } operations[] = {
        {"burn", [&] { return Burn(iso); }},
        {"erase", [&] { return lib_->QuickErase(); }},
        {"backup", [&] { return lib_->BackupDisc((tree_.Path() / "copy.iso").string(), false); }},
    };
    for (const auto& operation : operations) {
      SCOPED_TRACE(operation.name);
      interaction_.boxes.clear();
      sent_.clear();
      EXPECT_FALSE(operation.run());
      EXPECT_EQ(interaction_.Texts(), std::vector<std::string>{DriveInUseMessage(medium_, other.Pid())});
      EXPECT_TRUE(sent_.empty()) << "the drive was not asked anything";
      EXPECT_FALSE(lib_->Busy());
    }
    EXPECT_EQ(ReadFileBytes(medium_), before) << "disc, tray and lock as the other process keeps them";
  }
  EXPECT_TRUE(Burn(iso)) << "free once the other process let go: " << PrintToString(interaction_.Texts());
}

}  // namespace
}  // namespace voluminar::test
