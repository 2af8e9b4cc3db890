// A run of writes on the emulated recorder: the medium file may count the open track's blocks
// late, but never more than the recording holds, and no written block is lost to the next
// command, to a change of the file by someone else, or to the drive's end.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/drive/emulated_drive.h"
#include "core/drive/emulated_drive_support.h"
#include "core/drive/medium_create.h"
#include "support/temp_tree.h"

namespace voluminar::test {
namespace {

namespace fs = std::filesystem;

constexpr uint16_t kChunk = 20;

class EmulatedWriteRunTest : public ::testing::Test {
 protected:
  std::string MediumPath() { return (tree_.Path() / "run.medium").string(); }
  std::unique_ptr<EmulatedDrive> BlankDvd() {
    WriteMediumFile(MediumPath(), MakeBlankMedium(MediumType::DvdPlusR));
    auto drive = EmulatedDrive::Open(MediumPath());
    EXPECT_TRUE(SetWriteParameters(*drive, 8, 4, false, true).Good());
    return drive;
  }
  // Writes `chunks` more chunks of 20 blocks at the end of the open track; block n holds n.
  void WriteChunks(EmulatedDrive& drive, uint32_t& next, int chunks) {
    for (int c = 0; c < chunks; ++c, next += kChunk) {
      std::vector<uint8_t> data(std::size_t{kChunk} * 2048);
      for (uint32_t i = 0; i < kChunk; ++i) std::fill_n(data.begin() + i * 2048, 2048, static_cast<uint8_t>(next + i));
      ASSERT_TRUE(Write10(drive, next, kChunk, std::move(data)).Good()) << next;
    }
  }
  uint32_t FileLength() { return ReadMediumFile(MediumPath()).tracks.at(0).length; }
  // The first byte of block lba in the recording file; -1 when the file does not reach it.
  int RecordedByte(uint32_t lba) {
    std::ifstream recording(MediumPath() + ".sectors", std::ios::binary);
    recording.seekg(std::streamoff{lba} * 2048);
    return recording.get();
  }

  TempTree tree_;
};

TEST_F(EmulatedWriteRunTest, TheFileNeverCountsMoreThanTheRecordingHolds) {
  auto drive = BlankDvd();
  uint32_t next = 0;
  for (int step = 0; step < 30; ++step) {
    WriteChunks(*drive, next, 20);
    const uint32_t counted = FileLength();
    EXPECT_LE(counted, next);
    EXPECT_GE(fs::file_size(MediumPath() + ".sectors"), uint64_t{counted} * 2048);
    EXPECT_GT(counted, 0u) << "a new track is in the file at once";
  }
  EXPECT_EQ(TrackInformation(*drive, 1).Be32(12), next) << "the drive itself knows every block";
}

// The drive holds the last blocks written, as a recorder's buffer does, until one of these.
TEST_F(EmulatedWriteRunTest, TheNextOtherCommandOrTheDrivesEndBringsTheFileUpToDate) {
  const struct {
    const char* name;
    std::function<void(std::unique_ptr<EmulatedDrive>&)> after;
  } cases[] = {
      {"synchronize cache", [](auto& d) { EXPECT_TRUE(Ask(*d, {0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0}).Good()); }},
      {"test unit ready", [](auto& d) { EXPECT_TRUE(TestUnitReady(*d).Good()); }},
      {"a read", [](auto& d) { EXPECT_TRUE(Read10(*d, 0, 1).Good()); }},
      {"the drive's end", [](auto& d) { d.reset(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto drive = BlankDvd();
    uint32_t next = 0;
    WriteChunks(*drive, next, 7);
    EXPECT_EQ(RecordedByte(next - 1), -1) << "still in the drive's buffer";
    c.after(drive);
    EXPECT_EQ(FileLength(), next);
    EXPECT_EQ(RecordedByte(next - 1), static_cast<int>((next - 1) & 0xFF));
  }
}

TEST_F(EmulatedWriteRunTest, AChangeOfTheFileByAnotherKeepsTheBlocksWrittenSince) {
  auto drive = BlankDvd();
  uint32_t next = 0;
  WriteChunks(*drive, next, 7);
  Medium edited = ReadMediumFile(MediumPath());
  edited.faults.unreadable.push_back({1000, 1000});
  WriteMediumFile(MediumPath(), edited);
  WriteChunks(*drive, next, 3);
  ASSERT_TRUE(CloseTrackOrSession(*drive, true, 1).Good());
  drive.reset();

  const Medium after = ReadMediumFile(MediumPath());
  EXPECT_EQ(after.tracks.at(0).length, next);
  EXPECT_EQ(after.faults.unreadable.size(), 1u) << "the other's change stays";
  auto reopened = EmulatedDrive::Open(MediumPath());
  const DriveAnswer read = Read10(*reopened, 139, 2);
  ASSERT_TRUE(read.Good());
  EXPECT_EQ(read.data[0], 139);
  EXPECT_EQ(read.data[2048], 140);
}

}  // namespace
}  // namespace voluminar::test
