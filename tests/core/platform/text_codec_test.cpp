#include "core/platform/text_codec.h"

#include <gtest/gtest.h>

namespace voluminar {
namespace {

struct ConversionCase {
  const char* what;
  std::string text;
  std::u16string units;
};

// Each invalid byte takes three units. The overlong form must not decode to a slash, which would
// put a separator into a name.
TEST(TextCodec, Utf8ToUtf16KeepsEveryCharacterAndStandsInForStrayBytes) {
  const TextCodec codec;
  const ConversionCase cases[] = {
      {"ascii", "Readme.txt", u"Readme.txt"},
      {"two-byte", "caf\xC3\xA9", u"caf\u00E9"},
      {"three-byte", "\xE6\x97\xA5\xE6\x9C\xAC", u"\u65E5\u672C"},
      {"outside the BMP, as a surrogate pair", "a\xF0\x9F\x98\x80z", u"a\U0001F600z"},
      {"stray continuation byte", "a\x80z", u"a%80z"},
      {"truncated sequence at the end", "ab\xE6\x97", u"ab%E6%97"},
      {"overlong slash", "\xC0\xAF", u"%C0%AF"},
      {"encoded surrogate", "\xED\xA0\x80", u"%ED%A0%80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(codec.ToUtf16(c.text), c.units) << c.what;
    EXPECT_EQ(codec.Utf16Length(c.text), c.units.size()) << c.what;
  }
}

TEST(TextCodec, Utf16ToUtf8KeepsPairsAndMarksLoneSurrogates) {
  const TextCodec codec;
  EXPECT_EQ(codec.FromUtf16(u"caf\u00E9"), "caf\xC3\xA9");
  EXPECT_EQ(codec.FromUtf16(std::u16string{0xD83D, 0xDE00}), "\xF0\x9F\x98\x80");
  // The literal is split because b would otherwise be read as another hex digit of the escape.
  EXPECT_EQ(codec.FromUtf16(std::u16string{u'a', 0xDC00, u'b'}), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(codec.FromUtf16(std::u16string{u'a', 0xD83D}), "a\xEF\xBF\xBD");
}

TEST(TextCodec, CutsNeverSplitACharacterAPairOrAStandIn) {
  const TextCodec codec;
  const std::string text = "ab\xC3\xA9\xE6\x97\xA5";  // a b é 日: 7 bytes, 4 units
  const std::pair<std::size_t, std::size_t> byteCuts[] = {{2, 2}, {3, 2}, {4, 4}, {5, 4}, {6, 4}, {7, 7}, {99, 7}};
  for (auto [limit, expected] : byteCuts) EXPECT_EQ(codec.CutBytes(text, limit), expected) << limit;
  // The limit counts UTF-16 units but the result counts bytes: three units cover a, b and é, which
  // take 4 bytes.
  EXPECT_EQ(codec.CutUnits(text, 3), 4u);
  EXPECT_EQ(codec.ToUtf16(text, 3), u"ab\u00E9");

  const std::string emoji = "ab\xF0\x9F\x98\x80";  // a b 😀: 4 units
  // The emoji needs units 3 and 4 together, so a limit of 3 falls back to 2 bytes.
  const std::pair<std::size_t, std::size_t> unitCuts[] = {{2, 2}, {3, 2}, {4, 6}};
  for (auto [limit, expected] : unitCuts) {
    EXPECT_EQ(codec.CutUnits(emoji, limit), expected) << limit;
    EXPECT_EQ(codec.ToUtf16(emoji, limit).size(), codec.Utf16Length(emoji.substr(0, expected))) << limit;
  }
  const std::string stray = "a\xFF";  // a %FF: 4 units
  EXPECT_EQ(codec.CutUnits(stray, 3), 1u);
  EXPECT_EQ(codec.ToUtf16(stray, 3), u"a");
}

TEST(TextCodec, StandInsAreReversibleAndKeepNamesApart) {
  EXPECT_TRUE(IsUtf8Text("plain \xF0\x9F\x98\x80 caf\xC3\xA9"));
  EXPECT_FALSE(IsUtf8Text("caf\xE9"));
  EXPECT_EQ(WithStandIns("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(WithStandIns("caf\xE9.txt"), "caf%E9.txt");
  // A single replacement character would make these two names equal.
  EXPECT_NE(WithStandIns("a\xFE"), WithStandIns("a\xFF"));
}

TEST(TextCodec, BigEndianBytes) {
  EXPECT_EQ(Utf16ToBigEndian(u"A\u00E9"), std::string("\x00\x41\x00\xE9", 4));
  // An odd trailing byte is dropped.
  EXPECT_EQ(BigEndianToUtf16(std::string("\x00\x41\x00", 3)), u"A");
  EXPECT_EQ(AsciiUpper("a\xC3\xA9z"), "A\xC3\xA9Z");
}

}  // namespace
}  // namespace voluminar
