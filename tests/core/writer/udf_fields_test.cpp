/*
 * Checks the building blocks of UDF descriptors against fixed byte patterns: the CRC and the tag,
 * strings in fixed and in variable length, and timestamps. A string is recorded with 8 or 16 bits
 * per character, its first byte says which, and it is cut only between whole characters. A tag has
 * to be made after the body is filled, because its CRC covers the body. Timestamps come either
 * from a local time with an offset in minutes or from the seven bytes of an ISO 9660 record. The
 * tests share no state and can run in any order.
 */
#include "core/writer/udf_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/both_endian.h"
#include "core/writer/udf_tag.h"

namespace voluminar {
namespace {

// The braces pick the iterator-range constructor, since the iterators cannot be converted to
// uint8_t elements.
std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(UdfCrc16, MatchesTheReferenceValues) {
  const struct {
    std::vector<uint8_t> input;
    uint16_t crc;
  } cases[] = {
      {Bytes("123456789"), 0x31C3},   // the check value of this CRC-16
      {{0x70, 0x6A, 0x77}, 0x3299},   // the example ECMA-167 gives
      {std::vector<uint8_t>(496, 0), 0x0000},  // a terminating descriptor's body
      {{}, 0x0000},
  };
  // Zero bytes leave the CRC at 0 because it starts from 0 and nothing is added at the end. Empty
  // input must give 0 too, and its data pointer may be null.
  for (const auto& c : cases) EXPECT_EQ(UdfCrc16(c.input.data(), c.input.size()), c.crc) << c.input.size();
}

TEST(MakeTag, ChecksumAndCrcCoverWhatTheyShould) {
  std::vector<uint8_t> descriptor(512, 0);
  // Lies behind the 16-byte tag and is set before MakeTag, which reads the body for the CRC.
  descriptor[100] = 0x5A;
  MakeTag(descriptor.data(), descriptor.size(), kTagAnchor, 2, 256);
  EXPECT_EQ(GetLe16(&descriptor[0]), 2);
  EXPECT_EQ(GetLe16(&descriptor[2]), 2);
  EXPECT_EQ(descriptor[5], 0);
  EXPECT_EQ(GetLe16(&descriptor[6]), 0);
  EXPECT_EQ(GetLe16(&descriptor[8]), UdfCrc16(&descriptor[16], 496));
  EXPECT_NE(GetLe16(&descriptor[8]), 0);  // the body byte counts
  EXPECT_EQ(GetLe16(&descriptor[10]), 496);
  EXPECT_EQ(GetLe32(&descriptor[12]), 256u);
  // Adds the tag up independently in a wider type; the cast below keeps the sum modulo 256, as the
  // one-byte checksum does.
  unsigned sum = 0;
  for (int i = 0; i < 16; ++i)
    if (i != 4) sum += descriptor[static_cast<std::size_t>(i)];
  EXPECT_EQ(descriptor[4], static_cast<uint8_t>(sum));
  EXPECT_EQ(TagChecksum(descriptor.data()), descriptor[4]);
}

struct DStringCase {
  const char* label;
  std::string text;
  std::vector<uint8_t> expected;  // compression ID and characters
};

// Fields of 32 bytes keep 30 bytes of characters: 30 narrow or 15 wide ones.
TEST(WriteDString, FillsTheFieldAndCutsBetweenCharacters) {
  const std::string ascii32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
  // The braces make one element with the value 16, the compression ID, not sixteen elements.
  // Fifteen characters of two bytes then bring it to 31 bytes.
  std::vector<uint8_t> wideA0{16};
  for (const char16_t unit : std::u16string_view(u"ÀBCDEFGHIJKLMNO")) {
    // Wide characters are stored high byte first, unlike the little-endian numbers of the tag.
    wideA0.push_back(static_cast<uint8_t>(unit >> 8));
    wideA0.push_back(static_cast<uint8_t>(unit));
  }
  const std::vector<uint8_t> narrow30 = Bytes("\x08" + ascii32.substr(0, 30));
  const std::vector<uint8_t> narrow13 = Bytes("\x08MY_VOLUME_ONE");

  // The last case shows that the width depends on the characters that fit: an accent in position
  // 31 is cut off, so the field keeps 30 narrow characters instead of 15 wide ones.
  const DStringCase cases[] = {
      {"thirteen characters", "MY_VOLUME_ONE", narrow13},
      {"empty", "", {8}},
      {"latin letters beyond ASCII", "été", {16, 0x00, 0xE9, 0x00, 0x74, 0x00, 0xE9}},
      {"double-byte characters", "漢字", {16, 0x6F, 0x22, 0x5B, 0x57}},
      {"too long, narrow", ascii32, narrow30},
      {"too long, wide", "ÀBCDEFGHIJKLMNOPQRSTUVWXYZ", wideA0},
      {"the wide character lies beyond the cut", ascii32.substr(0, 30) + "é", narrow30},
  };
  const TextCodec codec;
  for (const DStringCase& c : cases) {
    // The filler is not zero, so padding that WriteDString fails to clear shows up.
    std::vector<uint8_t> field(32, 0xEE);
    WriteDString(codec, field.data(), field.size(), c.text);
    const std::vector<uint8_t> used(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(c.expected.size()));
    EXPECT_EQ(used, c.expected) << c.label;
    // The last byte counts the compression ID as well: 14 for thirteen narrow characters, and 1
    // for an empty text.
    EXPECT_EQ(field[31], c.expected.size()) << c.label;
    for (std::size_t i = c.expected.size(); i < 31; ++i) ASSERT_EQ(field[i], 0) << c.label << " byte " << i;
  }
}

TEST(MakeDChars, KeepsAFileIdentifierWithinItsLengthByte) {
  const TextCodec codec;
  // An empty text gives no bytes at all, whereas WriteDString still records the ID 8 for it.
  EXPECT_TRUE(MakeDChars(codec, "").empty());
  EXPECT_EQ(MakeDChars(codec, "a b.txt"), (std::vector<uint8_t>{8, 'a', ' ', 'b', '.', 't', 'x', 't'}));

  // The ID and 254 characters make up the 255 bytes that a one-byte length can express.
  const TDynaByteArray narrow = MakeDChars(codec, std::string(300, 'a'));
  EXPECT_EQ(narrow.size(), 255u);
  EXPECT_EQ(narrow[0], 8);

  std::string wideText;
  for (int i = 0; i < 200; ++i) wideText += "é";
  const TDynaByteArray wide = MakeDChars(codec, wideText);
  EXPECT_EQ(wide.size(), 255u);  // 127 characters of two bytes
  EXPECT_EQ(wide[0], 16);
  // The last character must be whole, with its high byte at 253 and its low byte at 254.
  EXPECT_EQ(wide[253], 0x00);
  EXPECT_EQ(wide[254], 0xE9);
}

// Eight-bit d-characters are Latin-1 code points, so only texts whose bytes are those pass.
TEST(NeedsUnicode, OnlyAsciiTextIsRecordedInEightBits) {
  const struct {
    const char* what;
    std::string text;
    bool needs;
  } cases[] = {
      {"ascii", "plain name.txt", false},
      {"accent", "caf\xC3\xA9", true},
      {"a byte that is not UTF-8 (its stand-in is no Latin-1 byte)", "caf\xE9", true},
  };
  const TextCodec codec;
  for (const auto& c : cases) EXPECT_EQ(NeedsUnicode(codec, c.text), c.needs) << c.what;
}

TEST(UdfTimestamps, DescriptorAndFileStamps) {
  uint8_t stamp[12];
  MakeTimestamp(stamp, {{2026, 12, 15, 13, 37, 3}, 123, -300});
  // The offset is kept as twelve bits in two's complement: -300 becomes 0xED4, and with type 1 on
  // top the field reads 0x1ED4.
  EXPECT_EQ(GetLe16(stamp), 0x1000 | (-300 & 0x0FFF));
  EXPECT_EQ(GetLe16(stamp + 2), 2026);
  // The milliseconds are split over the last three bytes: 123 gives 12 hundredths of a second, 30
  // hundreds of microseconds and 0 microseconds.
  EXPECT_EQ((std::vector<uint8_t>(stamp + 4, stamp + 12)), (std::vector<uint8_t>{12, 15, 13, 37, 3, 12, 30, 0}));
  MakeTimestamp(stamp, {{2026, 1, 2, 3, 4, 5}, 999, 330});
  EXPECT_EQ(GetLe16(stamp), 0x1000 | 330);
  EXPECT_EQ(stamp[9], 99);
  EXPECT_EQ(stamp[10], 90);

  // A record's offset (quarter hours) becomes the stamp's, in minutes; one out of range, none.
  const struct {
    // Signed, as in the record: 0x20 is 32 quarter hours or 480 minutes, and -20 is -300 minutes.
    // The largest offset ISO 9660 allows is 52, so 53 is the first one out of range.
    int8_t offset;
    uint16_t typeAndZone;
  } records[] = {{0x20, 0x1000 | 480}, {-20, 0x1000 | (-300 & 0x0FFF)}, {0, 0x1000}, {53, 0x1000}};
  for (const auto& record : records) {
    const uint8_t recDate[7] = {126, 12, 15, 13, 37, 3, static_cast<uint8_t>(record.offset)};
    RecDateToTimestamp(recDate, stamp);
    EXPECT_EQ(GetLe16(stamp), record.typeAndZone) << int{record.offset};
    EXPECT_EQ(GetLe16(stamp + 2), 2026);
    // The stamp buffer still holds 99 and 90 from the call above, so the zeros prove that the
    // fraction bytes are written and not just left alone.
    EXPECT_EQ((std::vector<uint8_t>(stamp + 4, stamp + 12)), (std::vector<uint8_t>{12, 15, 13, 37, 3, 0, 0, 0}));
  }
}

}  // namespace
}  // namespace voluminar
