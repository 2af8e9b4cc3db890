// Boot images captured from floppy disks, with a regular file standing in for the disk: whole
// runs of 100 sectors and the rest, the refusals, and reads that come up short.

#include "core/boot/capture_floppy.h"

#include <gtest/gtest.h>

#include "core/boot/capture_messages.h"
#include "support/image_fixtures.h"
#include "support/scripted_interaction.h"
#include "support/temp_tree.h"

namespace voluminar::test {
namespace {

namespace fs = std::filesystem;

// The sector number is added because i * 7 alone repeats every 256 bytes, which would make all
// sectors alike. With it, sector n starts with n & 0xFF (sector 50 with 50), so a run copied to
// the wrong place shows. A shorter pattern is a prefix of a longer one.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 512) & 0xFF);
  return bytes;
}

class CaptureFloppyTest : public ::testing::Test {
 protected:
  TempTree tree_;
  ScriptedInteraction interaction_;
  RecordingGauge gauge_;
};

TEST_F(CaptureFloppyTest, TheWholeDiskIsCopiedInRunsOf100SectorsAndTheRest) {
  // 2880 sectors are 28 full runs and a rest of 80, 2400 are 24 with no rest, and 37 make no full
  // run at all. The expected bar positions are the same in form with or without a rest.
  const struct {
    std::size_t sectors;
    std::size_t fullRuns;
  } cases[] = {{2880, 28}, {2400, 24}, {5760, 57}, {37, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sectors);
    const std::string disk = Pattern(c.sectors * 512);
    const fs::path device = tree_.Path() / "fd0";
    WriteFileBytes(device, disk);
    const fs::path out = tree_.Path() / "floppy.btf";
    gauge_.positions.clear();
    ASSERT_TRUE(CaptureFloppyBootImage(out.string(), device.string(), gauge_, interaction_));
    // The output name is reused, so the 37-sector case also shows that nothing of the 5760 sectors
    // before it remains.
    EXPECT_EQ(ReadFileBytes(out), disk);
    // One position per full run, then 100 and 0.
    ASSERT_EQ(gauge_.positions.size(), c.fullRuns + 2);
    EXPECT_EQ(gauge_.positions[c.fullRuns], 100);
    EXPECT_EQ(gauge_.positions.back(), 0);
  }
  EXPECT_TRUE(interaction_.boxes.empty());
}

TEST_F(CaptureFloppyTest, DrivesWithoutADiskAreNotReady) {
  const fs::path empty = tree_.File("empty", "");
  // /dev/null exists and can be opened, but a read gives no bytes, as with the empty file.
  for (const std::string& drive : {(tree_.Path() / "missing").string(), empty.string(), std::string("/dev/null")}) {
    SCOPED_TRACE(drive);
    interaction_.boxes.clear();
    const fs::path out = tree_.Path() / "floppy.btf";
    EXPECT_FALSE(CaptureFloppyBootImage(out.string(), drive, gauge_, interaction_));
    EXPECT_EQ(interaction_.Texts(), std::vector<std::string>{kDriveNotReadyMessage});
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST_F(CaptureFloppyTest, ADiskReadPastItsEndNamesTheSectors) {
  const fs::path device = tree_.File("fd0", Pattern(150 * 512));
  std::vector<uint8_t> buffer(100 * 512);
  // Sectors 50 to 149 end exactly at the end of the 150-sector disk, so this read is whole. The
  // next one asks for 100 to 199 and finds only 50 of them.
  EXPECT_TRUE(ReadSectors(device.string(), 50, 100, buffer, interaction_));
  EXPECT_EQ(buffer[0], static_cast<uint8_t>(Pattern(51 * 512)[50 * 512]));
  EXPECT_FALSE(ReadSectors(device.string(), 100, 100, buffer, interaction_));
  // Exactly one message also means that the first, successful read said nothing.
  EXPECT_EQ(interaction_.Texts(), std::vector<std::string>{SectorReadErrorMessage(5, device.string(), 100, 100)});
}

TEST_F(CaptureFloppyTest, AnOutputThatCannotBeWrittenIsSaidAndTheBarGoesBack) {
  const fs::path device = tree_.File("fd0", Pattern(2880 * 512));
  // A folder at the output path cannot be opened as a file for writing, whatever rights the test
  // runs with.
  const fs::path out = tree_.Folder("folder");
  EXPECT_FALSE(CaptureFloppyBootImage(out.string(), device.string(), gauge_, interaction_));
  ASSERT_EQ(interaction_.Texts().size(), 1u);
  EXPECT_NE(interaction_.Texts().front().find("folder"), std::string::npos);
  EXPECT_EQ(gauge_.positions.back(), 0);
}

}  // namespace
}  // namespace voluminar::test
