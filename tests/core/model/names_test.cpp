/*
 * Checks the conversions between program text, big-endian UTF-16 Joliet names and ISO names, and
 * the step that stores both in a tree node. Expected Joliet bytes are written through Be, so the
 * tables show characters rather than byte pairs. Conversions that can fail return false and must
 * leave their output alone, which the tests show by starting it with a marker.
 */
#include "core/model/names.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace voluminar {
namespace {

using namespace std::string_literals;

class NamesTest : public ::testing::Test {
 protected:
  TextCodec codec;
  static std::string Be(std::u16string_view units) { return Utf16ToBigEndian(units); }
};

TEST_F(NamesTest, TextToJolietName) {
  struct Case {
    std::string text;
    std::string joliet;
  };
  // The literal is split before "b" because b is a hex digit and would be read as part of the
  // escape \x80. The last row is longer than the cap and is cut to it, without an error.
  const Case cases[] = {
      {"Readme.txt", Be(u"Readme.txt")},
      {"Grüße €.txt", Be(u"Grüße €.txt")},
      {"a\xF0\x9F\x98\x80" "b", Be(u"a\U0001F600b")},  // outside the BMP: a surrogate pair
      {"caf\xE9", Be(u"caf%E9")},                       // not UTF-8: a stand-in for the byte
      {std::string(1100, 'x'), Be(std::u16string(kMaxTextToJolietChars, u'x'))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    // Starting from "old" shows that success replaces the content instead of adding to it.
    TDynaArray name = "old";
    ASSERT_TRUE(TextToJolietName(codec, c.text, name));
    EXPECT_EQ(name, c.joliet);
  }
  EXPECT_EQ(Be(u"Readme.txt").size(), 20u);

  TDynaArray name = "old";
  EXPECT_FALSE(TextToJolietName(codec, "", name));
  EXPECT_EQ(name, "old");
}

TEST_F(NamesTest, JolietToIsoName) {
  struct Case {
    std::string joliet;
    std::string iso;
  };
  // The name ends at the first zero unit. If that is the very first unit, the result is one zero
  // byte, the form the root's name has. The s suffix keeps the embedded zeros in the literals.
  const Case cases[] = {
      {Be(u"Readme.txt"), "README.TXT"},
      {Be(u"straße.txt"), "STRAßE.TXT"},  // only a-z change
      {Be(u"ab\0cd"s), "AB"},
      {Be(u"\0x"s), "\0"s},
      {"\0\0"s, "\0"s},
  };
  for (const Case& c : cases) {
    TDynaArray iso = "old";
    ASSERT_TRUE(JolietToIsoName(codec, c.joliet, iso)) << c.iso;
    EXPECT_EQ(iso, c.iso);
  }
  // Refused are an empty name and the odd lengths 1 and 3, which cannot be whole UTF-16 units.
  for (const std::string& bad : {""s, "\0"s, "\0a\0"s}) {
    TDynaArray iso = "old";
    EXPECT_FALSE(JolietToIsoName(codec, bad, iso)) << bad.size() << " bytes";
    EXPECT_EQ(iso, "old");
  }
}

TEST_F(NamesTest, IsoToJolietName) {
  struct Case {
    std::string iso;
    std::string joliet;
  };
  // The dot is dropped only at the end of the name or before a version with digits, and only if it
  // is a lone separator with text before it. So "README.;" keeps it for want of digits, and ".;1"
  // because nothing stands in front. A leading zero byte gives the two-byte root name, whatever
  // follows.
  const Case cases[] = {
      {"README.TXT", Be(u"README.TXT")},
      // The separator dot of a name without extension is not shown; other dots are.
      {"README.;1", Be(u"README;1")},
      {"README.", Be(u"README")},
      {"README.;", Be(u"README.;")},
      {"A..;1", Be(u"A..;1")},
      {".;1", Be(u".;1")},
      {"\0"s, "\0\0"s},
      {"\0ABC"s, "\0\0"s},
      {std::string(300, 'X'), Be(std::u16string(kMaxIsoToJolietChars, u'X'))},
  };
  for (const Case& c : cases) {
    TDynaArray joliet = "old";
    ASSERT_TRUE(IsoToJolietName(codec, c.iso, joliet)) << c.iso.substr(0, 12);
    EXPECT_EQ(joliet, c.joliet);
  }
  TDynaArray joliet = "old";
  EXPECT_FALSE(IsoToJolietName(codec, "", joliet));
  EXPECT_EQ(joliet, "old");
}

TEST_F(NamesTest, NameToStringByMode) {
  struct Case {
    std::string name;
    int mode;
    std::string text;
  };
  // Bytes that cannot be a Joliet name give empty text, while a mode that is neither ISO nor
  // Joliet leaves the output untouched. Both still return true, so the result does not tell these
  // cases apart.
  const Case cases[] = {
      {"README.TXT", kNameModeIso, "README.TXT"},
      {Be(u"Readme.txt"), kNameModeJoliet, "Readme.txt"},
      {Be(u"Grüße"), kNameModeJoliet, "Grüße"},
      {Be(u"ab\0cd"s), kNameModeJoliet, "ab"},
      {"\0a\0"s, kNameModeJoliet, ""},  // odd length
      {"a", kNameModeJoliet, ""},
      {"README.TXT", 2, "untouched"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = "untouched";
    EXPECT_TRUE(NameToString(codec, c.name, c.mode, text));
    EXPECT_EQ(text, c.text);
  }
}

TEST_F(NamesTest, JolietNameToUpperTextUpperCasesOnlyAsciiLetters) {
  std::string text;
  EXPECT_TRUE(JolietNameToUpperText(codec, Be(u"straße 1.txt"), text));
  EXPECT_EQ(text, "STRAßE 1.TXT");
}

// The size is in bytes, so 10 means 5 characters. The array is two bytes longer and filled with
// 0xAA to reveal a write past the field; the same filler shows that a short text is not padded or
// terminated.
TEST_F(NamesTest, TextToUtf16BeWritesWithinTheFieldOnly) {
  std::array<uint8_t, 12> field;
  field.fill(0xAA);
  TextToUtf16Be(codec, "ABCDEFGH", field.data(), 10);  // room for 5 characters
  EXPECT_EQ(std::string(field.begin(), field.begin() + 10), Be(u"ABCDE"));
  EXPECT_EQ(field[10], 0xAA);

  field.fill(0xAA);
  TextToUtf16Be(codec, "é", field.data(), 10);
  EXPECT_EQ(field[0], 0x00);
  EXPECT_EQ(field[1], 0xE9);
  EXPECT_EQ(field[2], 0xAA);

  // A pair that does not fit whole stays out.
  field.fill(0xAA);
  // ABCD takes 8 bytes and the pair needs 4 more, but only 2 are left; writing its first half
  // would leave a lone surrogate.
  TextToUtf16Be(codec, "ABCD\xF0\x9F\x98\x80", field.data(), 10);
  EXPECT_EQ(std::string(field.begin(), field.begin() + 8), Be(u"ABCD"));
  EXPECT_EQ(field[8], 0xAA);
}

TEST_F(NamesTest, SetNodeNamesSetsBothNamesAndLengths) {
  TDirRec node;
  ASSERT_TRUE(SetNodeNames(codec, node, "Readme.txt"));
  EXPECT_EQ(node.JolietName, Be(u"Readme.txt"));
  // Lengths are in bytes: 10 characters give 20 here and 10 for the ISO name.
  EXPECT_EQ(node.JolietEntry.NameLen, 20);
  EXPECT_EQ(node.IsoName, "README.TXT");  // no version suffix
  EXPECT_EQ(node.IsoEntry.NameLen, 10);

  // A long name is fitted before it is written; until then its length byte must not wrap.
  ASSERT_TRUE(SetNodeNames(codec, node, std::string(200, 'a')));
  EXPECT_EQ(node.JolietName.size(), 400u);
  // The 400 bytes are held at 255, the most one byte can store; plain narrowing would leave 400 -
  // 256 = 144, which looks like a valid length.
  EXPECT_EQ(node.JolietEntry.NameLen, 255);
  EXPECT_EQ(node.IsoEntry.NameLen, 200);

  EXPECT_FALSE(SetNodeNames(codec, node, ""));
  EXPECT_EQ(node.IsoName, std::string(200, 'A'));
}

}  // namespace
}  // namespace voluminar
