#include "core/platform/text_codec.h"

#include <gtest/gtest.h>

namespace voluminar {
namespace {

struct ConversionCase {
  const char* what;
  std::string text;
  std::u16string units;
};

TEST(TextCodec, Utf8ToUcs2ReplacesWhatUcs2CannotHold) {
  const TextCodec codec("UTF-8");
  const ConversionCase cases[] = {
      {"ascii", "Readme.txt", u"Readme.txt"},
      {"two-byte", "caf\xC3\xA9", u"caf\u00E9"},
      {"three-byte", "\xE6\x97\xA5\xE6\x9C\xAC", u"\u65E5\u672C"},
      {"outside the BMP", "a\xF0\x9F\x98\x80z", u"a?z"},
      {"stray continuation byte", "a\x80z", u"a?z"},
      {"truncated sequence at the end", "ab\xE6\x97", u"ab??"},
      {"overlong slash", "\xC0\xAF", u"??"},
  };
  for (const auto& c : cases) EXPECT_EQ(codec.ToUcs2(c.text), c.units) << c.what;
}

TEST(TextCodec, Ucs2ToUtf8KeepsPairsAndReplacesLoneSurrogates) {
  const TextCodec codec("UTF-8");
  EXPECT_EQ(codec.FromUcs2(u"caf\u00E9"), "caf\xC3\xA9");
  EXPECT_EQ(codec.FromUcs2(std::u16string{0xD83D, 0xDE00}), "\xF0\x9F\x98\x80");
  EXPECT_EQ(codec.FromUcs2(std::u16string{u'a', 0xDC00, u'b'}), "a?b");
}

TEST(TextCodec, CutsNeverSplitACharacter) {
  const TextCodec codec("UTF-8");
  const std::string text = "ab\xC3\xA9\xE6\x97\xA5";  // a b é 日: 7 bytes, 4 units
  const std::pair<std::size_t, std::size_t> byteCuts[] = {{2, 2}, {3, 2}, {4, 4}, {5, 4}, {6, 4}, {7, 7}, {99, 7}};
  for (auto [limit, expected] : byteCuts) EXPECT_EQ(codec.CutBytes(text, limit), expected) << limit;
  EXPECT_EQ(codec.Ucs2Length(text), 4u);
  EXPECT_EQ(codec.CutUnits(text, 3), 4u);
  EXPECT_EQ(codec.ToUcs2(text, 3), u"ab\u00E9");
}

TEST(TextCodec, SingleByteCharsetThroughIconv) {
  const TextCodec latin1("ISO-8859-1");
  EXPECT_EQ(latin1.ToUcs2("caf\xE9"), u"caf\u00E9");
  EXPECT_EQ(latin1.FromUcs2(u"caf\u00E9"), "caf\xE9");
  EXPECT_EQ(latin1.FromUcs2(u"\u20AC5"), "?5");  // no euro sign in Latin-1
  EXPECT_EQ(latin1.CutBytes("abcdef", 4), 4u);
}

TEST(TextCodec, MultiByteCharsetThroughIconv) {
  const TextCodec eucjp("EUC-JP");
  const std::string nihon = "\xC6\xFC\xCB\xDC";  // 日本
  EXPECT_EQ(eucjp.ToUcs2(nihon), u"\u65E5\u672C");
  EXPECT_EQ(eucjp.FromUcs2(u"\u65E5\u672C"), nihon);
  EXPECT_EQ(eucjp.CutBytes(nihon, 3), 2u);
}

TEST(TextCodec, UnknownCharsetIsRefused) { EXPECT_ANY_THROW(TextCodec("NO-SUCH-CHARSET")); }

TEST(TextCodec, BigEndianBytes) {
  EXPECT_EQ(Ucs2ToBigEndian(u"A\u00E9"), std::string("\x00\x41\x00\xE9", 4));
  EXPECT_EQ(BigEndianToUcs2(std::string("\x00\x41\x00", 3)), u"A");
  EXPECT_EQ(AsciiUpper("a\xC3\xA9z"), "A\xC3\xA9Z");
}

}  // namespace
}  // namespace voluminar
