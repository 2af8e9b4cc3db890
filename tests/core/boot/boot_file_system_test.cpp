/*
 * Checks how a boot sector's file system is told from the names stored in it. Each case writes its
 * names at their offsets into a filled 512-byte sector and compares the detected constant.
 */
#include "core/boot/boot_file_system.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace voluminar {
namespace {

struct Name {
  // An offset into the sector; offset plus length must stay within 512, as the copy is not
  // checked.
  std::size_t offset;
  std::string bytes;
};

struct DetectCase {
  const char* label;
  std::vector<Name> names;
  int8_t expected;
};

class DetectBootFileSystemTest : public testing::TestWithParam<DetectCase> {};

TEST_P(DetectBootFileSystemTest, NamesTheFileSystemOfTheBootSector) {
  std::array<uint8_t, 512> sector{};
  // The filling is neither blank nor zero, so a short name such as "fat12" must be recognised
  // without padding or a terminator after it.
  sector.fill(0xE5);
  for (const Name& name : GetParam().names) std::memcpy(sector.data() + name.offset, name.bytes.data(), name.bytes.size());
  EXPECT_EQ(DetectBootFileSystem(sector.data()), GetParam().expected);
}

// The name at 3 decides for NTFS but not for FAT, whose own names count at 54 or, for FAT32, at
// 82.
INSTANTIATE_TEST_SUITE_P(
    Sectors, DetectBootFileSystemTest,
    testing::Values(
        DetectCase{"Ntfs", {{3, "NTFS    "}}, kBootNtfs},
        DetectCase{"Fat32", {{3, "MSWIN4.1"}, {82, "FAT32   "}}, kBootFat32},
        DetectCase{"Fat16", {{3, "MSDOS5.0"}, {54, "FAT16   "}}, kBootFat16},
        DetectCase{"Fat12", {{3, "mkfs.fat"}, {54, "FAT12   "}}, kBootFat12},
        DetectCase{"LowerCase", {{54, "fat12"}}, kBootFat12},
        // "FAT1" cut by a zero byte is no FAT12.
        DetectCase{"CutAtZero", {{54, std::string("FAT1\0", 5)}}, kBootNone},
        DetectCase{"BlanksAround", {{54, " FAT1"}}, kBootNone},
        DetectCase{"NtfsBeforeFat", {{3, "NTFS"}, {54, "FAT12"}}, kBootNtfs},
        // A FAT32 sector keeps other bytes at 54; FAT32 is tested first.
        DetectCase{"Fat32BeforeFat16", {{54, "FAT16"}, {82, "FAT32"}}, kBootFat32},
        DetectCase{"FatNameInTheWrongPlace", {{82, "FAT12"}}, kBootNone},
        DetectCase{"Nothing", {}, kBootNone}),
    [](const testing::TestParamInfo<DetectCase>& tested) { return std::string(tested.param.label); });

TEST(DetectBootFileSystem, ZeroSectorIsNone) {
  const std::array<uint8_t, 512> zeros{};
  EXPECT_EQ(DetectBootFileSystem(zeros.data()), kBootNone);
}

}  // namespace
}  // namespace voluminar
