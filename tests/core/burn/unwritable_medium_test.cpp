// A medium that cannot be written ends a burn at once with the reason: the drive's answer is
// one no wait cures, so the burn never enters the wait for the drive (the pause the tests
// inject counts every wait; none may come).

#include <gtest/gtest.h>

#include "burn_fixture.h"
#include "core/burn/burn_messages.h"

namespace voluminar::test {
namespace {

using ::testing::PrintToString;

class UnwritableMediumTest : public BurnFixture {};

TEST_F(UnwritableMediumTest, ABurnEndsAtOnceWithTheReason) {
  const fs::path iso = Image("disc.iso", Pattern(60 * 2048, 31));
  const struct {
    const char* name;
    std::function<void()> spoil;  // done to a blank CD-R in the drive
    std::string reason;           // the first box
    std::size_t writes;           // sent, the last of them the one that failed
  } cases[] = {
      // Root may write a 0444 file, but not a disc whose tab is set.
      {"read-only medium file",
       [&] { fs::permissions(medium_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read); },
       "Write10 error. Code: 112, LBA: 0 - the disc is write protected (sense 7/27/00)", 1},
      {"folder of the recording full", [&] { fs::create_symlink("/dev/full", medium_ + ".sectors"); },
       "Write10 error. Code: 112, LBA: 0 - write error (sense 3/0C/00)", 1},
      {"medium file garbled mid-burn",
       [&] {
         interaction_.onPump = [this](long pumps) {
           if (pumps == 2) WriteFileBytes(medium_, "voluminar-medium 1\ntype cd-x\n");
         };
       },
       "Write10: " + std::system_category().message(EIO), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(medium_);  // a read-only one keeps its mode when replaced
    fs::remove(medium_ + ".sectors");
    InsertBlank(MediumType::CdR);
    c.spoil();
    interaction_.boxes.clear();
    interaction_.eventPumps = 0;
    paused_ = {};
    EXPECT_FALSE(Burn(iso));
    interaction_.onPump = {};
    ASSERT_FALSE(interaction_.boxes.empty());
    EXPECT_EQ(interaction_.boxes[0].text, c.reason) << PrintToString(interaction_.Texts());
    EXPECT_EQ(paused_.count(), 0) << "waited on an answer no wait cures";
    EXPECT_EQ(Sent(0x2A).size(), c.writes) << "no write after the one that failed";
  }
}

}  // namespace
}  // namespace voluminar::test
