/*
 * Checks that titles and performers turn into CD-Text packs and back again, and that packs survive
 * being spread over subchannel symbols. Each table case lists the text packs expected; one
 * parameterized test compares them, checks sequence numbers and CRCs, looks into the three size
 * information packs that follow, and parses everything back to the starting content. The CRC comes
 * from a calculation of the test's own, which is itself held against a known value. Separate tests
 * cover characters outside Latin-1, empty and oversized content, and damaged or cut packs.
 */
#include "core/drive/cd_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace voluminar::test {
namespace {

using namespace std::string_literals;

// Written from the definition (x^16 + x^12 + x^5 + 1, zero start, bit by bit, inverted), not
// from the code under test.
uint16_t ReferenceCrc(const uint8_t* bytes, std::size_t count) {
  uint32_t shift = 0;
  for (std::size_t i = 0; i < count; ++i)
    for (int bit = 7; bit >= 0; --bit) {
      const bool top = (shift >> 15) & 1;
      const bool in = (bytes[i] >> bit) & 1;
      shift = (shift << 1) & 0xFFFF;
      // The bit shifted out stands for x^16, so only the lower terms are left to apply: 0x1021 is
      // x^12 + x^5 + 1.
      if (top != in) shift ^= 0x1021;
    }
  return static_cast<uint16_t>(~shift & 0xFFFF);
}

// A pack is four header bytes, twelve of text and two of CRC; this takes the middle part, zeros
// included.
std::string Text(const CdTextPack& pack) { return std::string(pack.begin() + 4, pack.begin() + 16); }

struct PackCase {
  const char* name;
  CdTextContent content;
  // Type, track, character position and the 12 text bytes of each text pack, in order.
  struct Expected {
    uint8_t type;
    uint8_t track;
    uint8_t position;
    std::string text;
  };
  // Text packs only: the size information packs are not listed, which is why the test expects
  // three more than this.
  std::vector<Expected> packs;
};

// Pads with zeros to a full pack. The text may have at most 12 bytes, since the subtraction is
// unsigned.
std::string Z(std::string text) { return text.append(12 - text.size(), '\0'); }

class CdTextPackTest : public ::testing::TestWithParam<PackCase> {};

TEST_P(CdTextPackTest, PacksFollowTheFormatsTablesAndCheck) {
  const PackCase& c = GetParam();
  const std::vector<CdTextPack> packs = MakeCdTextPacks(c.content);
  ASSERT_EQ(packs.size(), c.packs.size() + 3);
  for (std::size_t i = 0; i < packs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(packs[i][2], i) << "sequence number";
    EXPECT_EQ(packs[i][16] << 8 | packs[i][17], ReferenceCrc(packs[i].data(), 16));
    // The size information packs share the numbering and the CRC, but their contents are checked
    // further down.
    if (i >= c.packs.size()) continue;
    EXPECT_EQ(packs[i][0], c.packs[i].type);
    EXPECT_EQ(packs[i][1], c.packs[i].track);
    EXPECT_EQ(packs[i][3], c.packs[i].position) << "block 0, character position";
    EXPECT_EQ(Text(packs[i]), c.packs[i].text);
  }
  // Size information: ISO 8859-1, tracks, packs of each type, last sequence number, language.
  const std::size_t s = c.packs.size();
  EXPECT_EQ(packs[s][0], 0x8F);
  // Joined, the three packs form one block of 36 bytes, and the offsets below count through it.
  const std::string info = Text(packs[s]) + Text(packs[s + 1]) + Text(packs[s + 2]);
  EXPECT_EQ(info[0], 0x00);
  EXPECT_EQ(info[1], c.content.firstTrack);
  EXPECT_EQ(static_cast<std::size_t>(info[2]), c.content.firstTrack + c.content.tracks.size() - 1);
  std::size_t titles = 0, performers = 0;
  for (const auto& p : c.packs) (p.type == 0x80 ? titles : performers) += 1;
  EXPECT_EQ(static_cast<std::size_t>(info[4]), titles);
  EXPECT_EQ(static_cast<std::size_t>(info[5]), performers);
  // The pack counts for types 0x80 to 0x8F start at byte 4, so the size information's own count,
  // 3, is the sixteenth, at byte 19.
  EXPECT_EQ(info[4 + 15], 3);
  EXPECT_EQ(static_cast<std::size_t>(info[20]), packs.size() - 1);
  EXPECT_EQ(info[28], 0x09);
  // And they read back as they were.
  EXPECT_EQ(ParseCdTextPacks({packs.front().data(), packs.size() * kCdTextPackBytes}), c.content);
}

// A pack's track and position describe its first text byte. "Album", "One" and "Tw" with two zeros
// fill 12 bytes, so the next pack starts with track 2 at position 2. Positions stop at 15: of 30
// characters, 23 come before the third pack, which still says 15. A text of exactly 12 bytes
// leaves its closing zero to the next pack, at position 12.
const PackCase kPackCases[] = {
    {"AsciiTitlesAndPerformers",
     {{"Album", "Band"}, {{"One", "Band"}, {"Two", "Guest"}}},
     {{0x80, 0, 0, "Album\0One\0Tw"s}, {0x80, 2, 2, Z("o")}, {0x81, 0, 0, "Band\0Band\0Gu"s}, {0x81, 2, 2, Z("est")}}},
    {"EmptyPerformerLeavesOutItsPacks", {{"Album", ""}, {{"One", ""}}}, {{0x80, 0, 0, Z("Album\0One"s)}}},
    {"TextLongerThanAPackRunsOn",
     {{"", ""}, {{"Seventeen chars!!", ""}}},
     {{0x80, 0, 0, "\0Seventeen c"s}, {0x80, 1, 11, Z("hars!!")}}},
    {"TextOfExactlyTwelveBytesEndsInTheNextPack",
     {{"Twelve bytes", ""}, {{"t", ""}}},
     {{0x80, 0, 0, "Twelve bytes"}, {0x80, 0, 12, Z("\0t"s)}}},
    {"LongTextKeepsPositionFifteen",
     {{"", ""}, {{std::string(30, 'x'), ""}}},
     {{0x80, 0, 0, "\0"s + std::string(11, 'x')}, {0x80, 1, 11, std::string(12, 'x')}, {0x80, 1, 15, Z("xxxxxxx")}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, CdTextPackTest, ::testing::ValuesIn(kPackCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(CdTextTest, ReferenceCrcIsTheKnownOne) {
  // CRC-16/XMODEM's check value of "123456789" is 0x31C3; packs carry it inverted.
  EXPECT_EQ(ReferenceCrc(reinterpret_cast<const uint8_t*>("123456789"), 9), 0xCE3C);
}

TEST(CdTextTest, Latin1CharactersRoundTripAndOthersBecomeQuestionMarks) {
  const CdTextContent content{{"Caf\xC3\xA9 \xE2\x82\xAC", ""}, {{"\xC3\xBC\xF0\x9F\x8E\xB5", ""}}};
  const std::vector<CdTextPack> packs = MakeCdTextPacks(content);
  ASSERT_FALSE(packs.empty());
  // The length of 9 is given because the text has a zero inside, where a plain literal would end.
  // The euro sign and the four-byte character each become a single question mark.
  EXPECT_EQ(Text(packs[0]), Z(std::string("Caf\xE9 ?\0\xFC?", 9)));
  const CdTextContent back = ParseCdTextPacks({packs.front().data(), packs.size() * kCdTextPackBytes});
  EXPECT_EQ(back.album.title, "Caf\xC3\xA9 ?");
  EXPECT_EQ(back.tracks.at(0).title, "\xC3\xBC?");
}

TEST(CdTextTest, NoTextGivesNoPacksAndTooMuchIsRefused) {
  EXPECT_TRUE(MakeCdTextPacks({{"", ""}, {{"", ""}, {"", ""}}}).empty());
  CdTextContent crowded;
  // 99 titles of 40 characters, each with its closing zero, need more than 330 packs, while the
  // sequence number is a single byte.
  crowded.tracks.assign(99, {std::string(40, 'a'), ""});
  EXPECT_THROW(MakeCdTextPacks(crowded), CdTextTooLong);
}

TEST(CdTextTest, PacksWithABadCrcAreLeftOut) {
  std::vector<CdTextPack> packs = MakeCdTextPacks({{"Album", "Band"}, {{"One", "Solo"}}});
  // Both titles fit in this one pack, so a single flipped bit loses them both, while the
  // performers come from the next pack and stay.
  packs[0][5] ^= 1;  // the title pack
  const CdTextContent back = ParseCdTextPacks({packs.front().data(), packs.size() * kCdTextPackBytes});
  EXPECT_EQ(back.album, (CdTextEntry{"", "Band"}));
  EXPECT_EQ(back.tracks, (std::vector<CdTextEntry>{{"", "Solo"}}));
  // Cut short inside a pack: the whole ones are read.
  EXPECT_EQ(ParseCdTextPacks({packs.front().data(), 7}), CdTextContent{});
}

TEST(CdTextTest, SubchannelSymbolsCarryFourPacks) {
  std::array<CdTextPack, 4> packs{};
  // The pattern gives all 72 bytes different values, so a swapped byte or pack would show in the
  // round trip.
  for (std::size_t i = 0; i < 4; ++i)
    for (std::size_t b = 0; b < kCdTextPackBytes; ++b) packs[i][b] = static_cast<uint8_t>(i * 31 + b * 7 + 1);
  const auto symbols = SubchannelOfPacks(packs);
  // Each symbol carries six bits, so four packs of 18 bytes fill 96 of them, and the first holds
  // the top six bits of the first byte.
  for (const uint8_t symbol : symbols) EXPECT_LT(symbol, 64);
  EXPECT_EQ(symbols[0], packs[0][0] >> 2);
  EXPECT_EQ(PacksOfSubchannel(symbols), packs);
}

}  // namespace
}  // namespace voluminar::test
