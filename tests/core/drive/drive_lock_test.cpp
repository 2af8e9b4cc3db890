// A drive belongs to one process at a time: the second is refused at once, told which drive
// and, where it can be known, which process holds it.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/drive/drive_lock.h"
#include "core/drive/drive_messages.h"
#include "core/drive/medium_create.h"
#include "core/drive/medium_file.h"
#include "support/drive_holder.h"
#include "support/temp_tree.h"

namespace voluminar::test {
namespace {

// What DriveLock::Take throws for the drive; empty when it took it.
std::string Refusal(const TDeviceEntry& drive) {
  try {
    DriveLock lock = DriveLock::Take(drive);
    EXPECT_TRUE(lock.Held());
    return {};
  } catch (const DriveInUse& refusal) {
    return refusal.what();
  }
}

TEST(DriveLock, ADriveAnotherProcessHoldsIsRefusedUntilItLetsGo) {
  TempTree tree;
  const std::string medium = (tree.Path() / "disc.medium").string();
  WriteMediumFile(medium, MakeBlankMedium(MediumType::CdR));
  // A plain file stands in for a /dev/sr node: flock works on both alike.
  const std::string node = tree.File("sr0", "").string();
  const struct {
    const char* name;
    TDeviceEntry drive;
    bool holderKnown;  // only a lock file carries the holder's process id
  } cases[] = {
      {"emulated drive", DriveAt(DriveKind::Emulated, medium), true},
      {"device node", DriveAt(DriveKind::PassThrough, node), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DriveHolder other(c.drive);
    // Every change of the medium replaces its file whole; the drive stays held all the same.
    if (c.drive.Kind == DriveKind::Emulated) WriteMediumFile(medium, ReadMediumFile(medium));
    EXPECT_EQ(Refusal(c.drive), DriveInUseMessage(c.drive.DevicePath, c.holderKnown ? other.Pid() : 0));
    other.LetGo();
    EXPECT_EQ(Refusal(c.drive), "") << "free once the other process let go";
  }
}

TEST(DriveLock, HeldUntilLetGoAlsoWithinOneProcess) {
  TempTree tree;
  const std::string medium = (tree.Path() / "disc.medium").string();
  WriteMediumFile(medium, MakeBlankMedium(MediumType::CdRw));
  const TDeviceEntry drive = DriveAt(DriveKind::Emulated, medium);
  DriveLock first = DriveLock::Take(drive);
  ASSERT_TRUE(first.Held());
  // A second drive window of the same program is another operation on the same drive.
  EXPECT_THROW(DriveLock::Take(drive), DriveInUse);
  DriveLock moved = std::move(first);
  EXPECT_FALSE(first.Held());
  EXPECT_THROW(DriveLock::Take(drive), DriveInUse) << "handed on, still held";
  moved = DriveLock();
  EXPECT_TRUE(DriveLock::Take(drive).Held());

  TDeviceEntry aspi;
  aspi.Kind = DriveKind::Aspi;
  EXPECT_FALSE(DriveLock::Take(aspi).Held()) << "an ASPI address names no file to lock";
}

}  // namespace
}  // namespace voluminar::test
