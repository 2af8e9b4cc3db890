// Every UDF descriptor the writer builds, by its key fields and its tag.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/model/both_endian.h"
#include "core/platform/clock.h"
#include "core/writer/udf_file_descriptors.h"
#include "core/writer/udf_tag.h"
#include "core/writer/udf_volume_descriptors.h"

namespace voluminar {
namespace {

// One integer expected at a byte offset counted from the start of the descriptor, tag included.
// The value is 64 bits wide so that one table can hold fields of every width.
struct Field {
  std::size_t offset;
  int width;  // bytes: 1, 2, 4 or 8
  uint64_t value;
};
// Raw bytes expected at an offset. Exactly bytes.size() of them are compared, so a leading or
// trailing zero counts only when the string holds it, and whatever follows the text in its field
// goes unchecked here.
struct Text {
  std::size_t offset;
  std::string bytes;
};

// One builder call and what it must leave in a zeroed 2048-byte block. The length includes the
// 16-byte tag and drives three checks: the CRC length is length - 16, the CRC covers that many
// bytes, and everything from length on must still be zero.
struct DescriptorCase {
  const char* label;
  std::function<void(uint8_t*)> build;
  uint16_t tagId;
  std::size_t length;
  uint32_t location;
  std::vector<Field> fields;
  std::vector<Text> texts;
};

// Reads little endian by starting at the highest byte, so the first byte ends up least
// significant: 00 08 with width 2 gives 0x0800, or 2048. The width must not exceed 8, or the top
// bytes are shifted out.
uint64_t Read(const uint8_t* at, int width) {
  uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | at[i];
  return value;
}

// Date in the form of an ISO 9660 directory record, with the year counted from 1900: 126 is 2026,
// which the directory entry case expects at offset 74, followed by the month 12 at 76.
const uint8_t kRecDate[7] = {126, 12, 15, 13, 37, 3, 0};

// Some builders capture the codec by reference, so it must outlive the returned table. In the 5
// GiB case five descriptors take 524287 blocks each, together 2621435 of the 2621440 blocks, which
// leaves 5 blocks for the sixth.
std::vector<DescriptorCase> Cases(const TextCodec& codec) {
  // The leading zero is added as a separate string because a literal that began with it would end
  // there when converted to std::string.
  const std::string osta = std::string(1, '\0') + "OSTA Compressed Unicode";
  const std::string vellumix = std::string(1, '\0') + "*vellumix";
  // One zero, 19 characters and four zeros fill 24 bytes, so the suffix starts at byte 24 of the
  // identifier. Its first two bytes read as 0x0102 in little endian.
  const std::string domain = std::string(1, '\0') + "*OSTA UDF Compliant" + std::string(4, '\0') + "\x02\x01\x03";
  // The compression ID 8 and 13 characters make 14 bytes, which is the value the cases expect in
  // the last byte of each field holding this name. The hex escape ends before the M, which is no
  // hex digit.
  const std::string volume = "\x08MY_VOLUME_ONE";
  return {
      {"anchor", [](uint8_t* b) { BuildAnchor(b, 256); }, 2, 512, 256,
       {{16, 4, 32768}, {20, 4, 32}, {24, 4, 32768}, {28, 4, 48}, {32, 8, 0}}, {}},
      {"primary volume descriptor",
       [&](uint8_t* b) { BuildPrimaryVd(b, 32, codec, "MY_VOLUME_ONE", "SET"); }, 1, 512, 32,
       {{16, 4, 0}, {20, 4, 0}, {55, 1, 14}, {56, 2, 1}, {58, 2, 1}, {60, 2, 2}, {62, 2, 2}, {64, 4, 1}, {68, 4, 1},
        {199, 1, 4}},
       {{24, volume}, {72, "\x08SET"}, {200, osta}, {264, osta}, {388, vellumix}}},
      {"implementation use volume descriptor",
       [&](uint8_t* b) { BuildImplUseVd(b, 49, codec, "MY_VOLUME_ONE"); }, 4, 512, 49,
       {{16, 4, 1}, {243, 1, 14}},
       {{20, std::string(1, '\0') + "*UDF LV Info" + std::string(11, '\0') + "\x02\x01"}, {52, osta},
        {116, volume}, {352, vellumix}}},
      {"partition descriptor", [](uint8_t* b) { BuildPartitionDescriptor(b, 34, 261, 4); }, 5, 512, 34,
       {{16, 4, 2}, {20, 2, 1}, {22, 2, 0}, {184, 4, 1}, {188, 4, 261}, {192, 4, 4}},
       {{24, "\x02+NSR02"}, {196, vellumix}}},
      {"logical volume descriptor",
       [&](uint8_t* b) { BuildLogicalVolumeDescriptor(b, 35, codec, "MY_VOLUME_ONE"); }, 6, 446, 35,
       {{16, 4, 3}, {211, 1, 14}, {212, 4, 2048}, {248, 4, 4096}, {252, 4, 0}, {256, 2, 0}, {264, 4, 6},
        {268, 4, 1}, {432, 4, 4096}, {436, 4, 64}, {440, 1, 1}, {441, 1, 6}, {442, 2, 1}, {444, 2, 0}},
       {{20, osta}, {84, volume}, {216, domain}, {272, vellumix}}},
      {"unallocated space descriptor", [](uint8_t* b) { BuildUnallocatedSpaceDescriptor(b, 52); }, 7, 24, 52,
       {{16, 4, 4}, {20, 4, 0}}, {}},
      {"terminating descriptor", [](uint8_t* b) { BuildTerminatingDescriptor(b, 65); }, 8, 512, 65,
       {{8, 2, 0}, {10, 2, 496}}, {}},
      {"integrity descriptor", [](uint8_t* b) { BuildIntegrityDescriptor(b, 64, 7, 3); }, 9, 134, 64,
       {{28, 4, 1}, {32, 8, 0}, {72, 4, 1}, {76, 4, 46}, {80, 4, 0}, {84, 4, 0}, {120, 4, 7}, {124, 4, 3},
        {128, 2, 0x0102}, {130, 2, 0x0102}, {132, 2, 0x0102}},
       {{88, vellumix}}},
      {"file set descriptor", [&](uint8_t* b) { BuildFileSetDescriptor(b, codec, "MY_VOLUME_ONE"); }, 256, 512, 0,
       {{28, 2, 3}, {30, 2, 3}, {32, 4, 1}, {36, 4, 1}, {40, 4, 0}, {44, 4, 0}, {239, 1, 14}, {335, 1, 14},
        {336, 8, 0}, {400, 4, 2048}, {404, 4, 2}, {408, 2, 0}, {448, 8, 0}},
       {{48, osta}, {112, volume}, {240, osta}, {304, volume}, {416, domain}}},
      {"directory file entry",
       [](uint8_t* b) {
         // The entry goes to block 5 of a partition starting at 261, hence the 266 expected at
         // offset 160. Its 4840 bytes start in block 6 and take three blocks; one 8-byte
         // allocation descriptor after the first 176 bytes gives the length of 184.
         BuildFileEntry(b, {5, 261, kRecDate, 6, 4840, 3, kUdfDirectoryPermissions});
       },
       261, 184, 5,
       {{16, 4, 0}, {20, 2, 4}, {22, 2, 0}, {24, 2, 1}, {26, 1, 0}, {27, 1, 4}, {28, 4, 0}, {34, 2, 0x0230}, {36, 4, 0xFFFFFFFF}, {40, 4, 0xFFFFFFFF},
        {44, 4, 0x14A5}, {48, 2, 3}, {56, 8, 4840}, {64, 8, 3}, {72, 2, 0x1000}, {74, 2, 2026}, {76, 1, 12},
        {88, 1, 12}, {89, 1, 15}, {104, 1, 3}, {108, 4, 1}, {160, 8, 266}, {168, 4, 0}, {172, 4, 8}, {176, 4, 4840},
        {180, 4, 6}},
       {{128, vellumix}}},
      {"file entry of a file",
       [](uint8_t* b) { BuildFileEntry(b, {9, 261, kRecDate, 40, 2049, 1, kUdfFilePermissions}); }, 261, 184, 9,
       {{27, 1, 5}, {44, 4, 0x1084}, {48, 2, 1}, {56, 8, 2049}, {64, 8, 2}, {160, 8, 270}, {176, 4, 2049},
        {180, 4, 40}},
       {}},
      // 2^30 bytes and more take several allocation descriptors: whole blocks, the rest last.
      {"file entry of a 5 GiB file",
       [](uint8_t* b) { BuildFileEntry(b, {9, 261, kRecDate, 40, 5ull << 30, 1, kUdfFilePermissions}); }, 261,
       176 + 6 * 8, 9,
       {{56, 8, 5ull << 30}, {64, 8, 5ull << 19}, {172, 4, 48}, {176, 4, 0x3FFFF800}, {180, 4, 40},
        {184, 4, 0x3FFFF800}, {188, 4, 40 + 524287}, {208, 4, 0x3FFFF800}, {212, 4, 40 + 4 * 524287},
        {216, 4, 5 * 2048}, {220, 4, 40 + 5 * 524287}},
       {}},
      {"parent identifier", [](uint8_t* b) { BuildFid(b, 0x0A, 2, 3, 0, {}); }, 257, 40, 3,
       {{16, 2, 1}, {18, 1, 0x0A}, {19, 1, 0}, {20, 4, 2048}, {24, 4, 2}, {28, 2, 0}, {30, 4, 0}, {36, 2, 0}},
       {}},
      {"child identifier", [](uint8_t* b) { BuildFid(b, 0x02, 7, 4, 265, {8, 'a', 'b', 'c'}); }, 257, 44, 4,
       {{18, 1, 0x02}, {19, 1, 4}, {20, 4, 2048}, {24, 4, 7}, {28, 2, 0}, {30, 4, 265}, {34, 2, 0}, {36, 2, 0},
        {42, 2, 0}},
       {{38, "\x08" "abc"}}},
  };
}

TEST(UdfDescriptors, KeyFieldsAndTags) {
  const TextCodec codec;
  for (const DescriptorCase& c : Cases(codec)) {
    SCOPED_TRACE(c.label);
    // A whole block, larger than the longest descriptor, leaves room to notice writes past the
    // stated length.
    std::vector<uint8_t> block(2048, 0);
    c.build(block.data());
    EXPECT_EQ(GetLe16(&block[0]), c.tagId);
    EXPECT_EQ(GetLe16(&block[2]), 2);
    // The checksum leaves out byte 4, where it is stored, so it can be computed again over the
    // finished tag.
    EXPECT_EQ(block[4], TagChecksum(block.data()));
    EXPECT_EQ(GetLe16(&block[10]), c.length - 16);
    // The CRC starts behind the tag. For the integrity descriptor of 134 bytes it covers 118.
    EXPECT_EQ(GetLe16(&block[8]), UdfCrc16(&block[16], c.length - 16));
    EXPECT_EQ(GetLe32(&block[12]), c.location);
    for (const Field& f : c.fields) EXPECT_EQ(Read(&block[f.offset], f.width), f.value) << "offset " << f.offset;
    for (const Text& t : c.texts)
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[t.offset]), t.bytes.size()), t.bytes)
          << "offset " << t.offset;
    // ASSERT ends the whole test at the first stray byte; with EXPECT a short descriptor could
    // report some two thousand of them.
    for (std::size_t i = c.length; i < block.size(); ++i) ASSERT_EQ(block[i], 0) << "beyond the descriptor: " << i;
  }
}

// Descriptors are stamped with local time (type 1) when they are built.
TEST(UdfDescriptors, StampsAreLocalTimeOfTheBuild) {
  const TextCodec codec;
  // The year is read before the descriptors are built, so a build just after New Year may carry
  // the next one. The tolerance of 1 below allows for that.
  const int year = ToLocal(Now()).year;
  const struct {
    const char* label;
    std::function<void(uint8_t*)> build;
    std::size_t stamp;
  } cases[] = {
      {"primary", [&](uint8_t* b) { BuildPrimaryVd(b, 32, codec, "V", ""); }, 376},
      {"integrity", [](uint8_t* b) { BuildIntegrityDescriptor(b, 64, 0, 1); }, 16},
      {"file set", [&](uint8_t* b) { BuildFileSetDescriptor(b, codec, "V"); }, 16},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> block(2048, 0);
    c.build(block.data());
    // The top four bits hold the type and the lower twelve the zone offset. Shifting the offset
    // out keeps the check independent of the time zone of the machine.
    EXPECT_EQ(GetLe16(&block[c.stamp]) >> 12, 1) << c.label;
    EXPECT_NEAR(GetLe16(&block[c.stamp + 2]), year, 1) << c.label;
  }
}

TEST(UdfDescriptors, VolumeRecognitionSequence) {
  std::vector<uint8_t> blocks(3 * 2048, 0);
  BuildVolumeRecognition(blocks.data());
  const char* const names[] = {"BEA01", "NSR02", "TEA01"};
  for (std::size_t i = 0; i < 3; ++i) {
    // Each structure has a block of its own: a zero type byte, five identifier characters, the
    // version 1, and zeros to the end.
    const uint8_t* block = &blocks[i * 2048];
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block + 1), 5), names[i]);
    EXPECT_EQ(block[6], 1);
    for (std::size_t k = 7; k < 2048; ++k) ASSERT_EQ(block[k], 0);
  }
}

}  // namespace
}  // namespace voluminar
