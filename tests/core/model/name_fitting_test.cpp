/*
 * Checks how sibling names are cut and numbered to fit the ISO and Joliet limits. The fitting
 * tables give a whole list in and compare the whole list out, because what one name becomes
 * depends on the names before and after it. The fixture turns a Scheme into a call of FitIsoNames
 * or FitJolietNames, and where a list is too long to write out, its helpers check limits,
 * uniqueness and whole characters instead. The parts underneath (measuring, splitting, the sibling
 * list and MakeUnique) are tested alone, and a simple second implementation confirms the
 * numbering.
 */
#include "core/model/name_fitting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/model/joliet_forbidden.h"

namespace voluminar {
namespace {

using Names = std::vector<std::string>;

// Stands for a fitting function together with its level, so that one table can mix ISO and Joliet
// rows.
enum class Scheme { IsoLevel1, IsoLevel2, JolietStandard, JolietExtended };

// The lists match by index: out[i] is what in[i] becomes. ExpectFits labels a row with in.front(),
// so in must hold at least one name.
struct FitCase {
  Scheme scheme;
  Names in;
  Names out;
};

// Repeats a whole byte sequence, which the fill constructor of std::string, taking a single char,
// cannot do for a character such as é.
std::string Repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

class NameFittingTest : public ::testing::Test {
 protected:
  // Declared ahead of the two measures because they are constructed from it, and members are
  // initialised in order of declaration.
  TextCodec codec;
  NameMeasure bytes{codec, NameMeasure::Unit::Bytes};
  NameMeasure units{codec, NameMeasure::Unit::Utf16Units};

  // The fitting works in place on this by-value copy, so the caller's list stays as it was. The
  // count the fitting functions return is dropped here; the test of that count calls them itself.
  Names Fit(Scheme scheme, Names names) const {
    switch (scheme) {
      case Scheme::IsoLevel1: FitIsoNames(codec, names, kIsoLevel1); break;
      case Scheme::IsoLevel2: FitIsoNames(codec, names, kIsoLevel2); break;
      case Scheme::JolietStandard: FitJolietNames(codec, names, kJolietStandard); break;
      case Scheme::JolietExtended: FitJolietNames(codec, names, kJolietExtended); break;
    }
    return names;
  }

  // Measures a result without going through the fitting. ISO names are counted in bytes after
  // trimming, at level 1 with base and extension apart; Joliet names are counted in UTF-16 units,
  // spaces included. A version suffix is not set aside here, so it would count against the limit:
  // lists checked this way must carry none.
  bool WithinLimits(Scheme scheme, const std::string& name) const {
    switch (scheme) {
      case Scheme::IsoLevel1: {
        const SplitName split = SplitBaseExtension(TrimSpaces(name));
        return split.base.size() <= kIsoLevel1Base && split.extension.size() <= kIsoLevel1Extension;
      }
      case Scheme::IsoLevel2: return TrimSpaces(name).size() <= kIsoLevel2Length;
      case Scheme::JolietStandard: return codec.Utf16Length(name) <= kJolietStandardLength;
      case Scheme::JolietExtended: return codec.Utf16Length(name) <= kJolietExtendedLength;
    }
    return false;
  }

  // Holds for text of whole BMP characters only: a cut inside a character does not survive.
  bool WholeCharacters(const std::string& text) const { return codec.FromUtf16(codec.ToUtf16(text)) == text; }

  void ExpectFits(const std::vector<FitCase>& cases) const {
    for (const FitCase& c : cases) {
      SCOPED_TRACE(c.in.front());
      EXPECT_EQ(Fit(c.scheme, c.in), c.out);
    }
  }

  // Returns the second and later holders of a name, so an empty result means all are distinct.
  // Comparing through AsciiUpper is stricter than Joliet's own rule, under which names that differ
  // in case may stand side by side.
  static Names Duplicates(const Names& names) {
    std::unordered_set<std::string> seen;
    Names duplicates;
    for (const std::string& name : names)
      if (!seen.insert(AsciiUpper(name)).second) duplicates.push_back(name);
    return duplicates;
  }

  // Hands back the offending names rather than a bool, so that a failed comparison prints them.
  Names OverLimits(Scheme scheme, const Names& names) const {
    Names over;
    std::copy_if(names.begin(), names.end(), std::back_inserter(over),
                 [&](const std::string& name) { return !WithinLimits(scheme, name); });
    return over;
  }
};

TEST_F(NameFittingTest, MeasureCountsBytesOrUnitsAndNeverCutsInsideACharacter) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, é, €, and one beyond the BMP
  // The four characters take 1 + 2 + 3 + 4 = 10 bytes, but 1 + 1 + 1 + 2 = 5 UTF-16 units.
  EXPECT_EQ(bytes.Length(text), 10u);
  EXPECT_EQ(units.Length(text), 5u);
  struct Case {
    const NameMeasure* measure;
    std::size_t max;
    std::string cut;
  };
  // A cut backs up to the last character that ends within max. With 5 bytes, a and é end at 3 and
  // € would end at 6, so 3 bytes remain; with 4 units, the last character would need units 4 and
  // 5, so it stays out whole.
  const Case cases[] = {
      {&bytes, 2, "a"},  {&bytes, 3, "a\xC3\xA9"},         {&bytes, 5, "a\xC3\xA9"},
      {&bytes, 9, "a\xC3\xA9\xE2\x82\xAC"}, {&units, 2, "a\xC3\xA9"}, {&units, 4, "a\xC3\xA9\xE2\x82\xAC"},
      {&units, 5, text},
      {&bytes, 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.measure->Cut(text, c.max), c.cut) << c.max;
}

// The split is at the last dot, and the dot goes with the extension, so a leading dot leaves an
// empty base. In the row with trailing spaces the name has 10 bytes and its trimmed extension 4,
// so the base is the first 6 bytes, "name.e".
TEST_F(NameFittingTest, SplitBaseExtension) {
  struct Case {
    std::string name, base, extension;
  };
  const Case cases[] = {
      {"README.TXT", "README", ".TXT"},
      {"FILE.TXT;1", "FILE", ".TXT;1"},
      {"archive.tar.gz", "archive.tar", ".gz"},
      {"noext", "noext", ""},
      {".bashrc", "", ".bashrc"},
      // Trimming shortens the extension, and the base is cut by that shorter length.
      {"name.ext  ", "name.e", ".ext"},
  };
  for (const Case& c : cases) {
    const SplitName split = SplitBaseExtension(c.name);
    EXPECT_EQ(split.base, c.base) << c.name;
    EXPECT_EQ(split.extension, c.extension) << c.name;
  }
  EXPECT_EQ(TrimSpaces("  a b  "), "a b");
  EXPECT_EQ(TrimSpaces("   "), "");
}

// The list has to count the holders of a name, not just note that it is present. Two entries hold
// "a.txt" without regard to case: replacing the first leaves one holder, and only replacing the
// second frees the name.
TEST_F(NameFittingTest, SiblingNamesCountsCaseBlindDuplicates) {
  SiblingNames list({"a.txt", "A.TXT", "b.txt"});
  EXPECT_TRUE(list.Contains("A.txt"));
  list.Replace(0, "c.txt");
  EXPECT_TRUE(list.Contains("a.txt")) << "the second copy still holds the name";
  list.Replace(1, "d.txt");
  EXPECT_FALSE(list.Contains("a.txt"));
  EXPECT_TRUE(list.Contains("C.TXT"));
  // Take returns the names at their original indexes and in their own letter case, not in the
  // folded form used for lookups.
  EXPECT_EQ(list.Take(), (Names{"c.txt", "d.txt", "b.txt"}));
}

TEST_F(NameFittingTest, FitsToTheChosenLimits) {
  // This has 40 bytes, and substr(9) leaves exactly the 31 that level 2 allows. The four spaces
  // put around that part below are not counted, so the name still fits.
  const std::string name40 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.TXT";
  const std::string name70 = std::string(66, 'n') + ".txt";
  // The base gives up room for the extension and the number: 31 - 4 - 2 = 25 bytes at level 2, 64
  // - 4 - 2 = 58 units for standard Joliet, 110 - 4 - 2 = 104 for extended. At level 1 a base that
  // fits is not numbered just because its extension was cut: "A.TEXT" becomes "A.TEX" unless a
  // sibling, earlier or later, holds that name.
  const std::vector<FitCase> cases = {
      {Scheme::IsoLevel1, {"README.TXT"}, {"README.TXT"}},
      {Scheme::IsoLevel1, {"MY LONG FILENAME.HTML"}, {"MY LON~1.HTM"}},
      {Scheme::IsoLevel1, {"DOCUMENT ONE.TXT", "DOCUMENT TWO.TXT"}, {"DOCUME~1.TXT", "DOCUME~2.TXT"}},
      {Scheme::IsoLevel1, {"ARCHIVE.TAR.GZ"}, {"ARCHIV~1.GZ"}},
      {Scheme::IsoLevel1, {"A.TEXT"}, {"A.TEX"}},
      {Scheme::IsoLevel1, {"A.TEXT", "A.TEX"}, {"A~1.TEX", "A.TEX"}},
      {Scheme::IsoLevel1, {"A.TEX", "A.TEXT"}, {"A.TEX", "A~1.TEX"}},
      {Scheme::IsoLevel1, {"A.T X T S"}, {"A.TXT"}},
      {Scheme::IsoLevel1, {"NOEXTENSION"}, {"NOEXTE~1"}},
      // A later sibling keeps its name, whatever its letter case.
      {Scheme::IsoLevel1, {"DOCUMENT ONE.TXT", "docume~1.txt"}, {"DOCUME~2.TXT", "docume~1.txt"}},
      // Names within the limits stay, untrimmed.
      {Scheme::IsoLevel1, {" A.TXT ", "readme.txt"}, {" A.TXT ", "readme.txt"}},
      {Scheme::IsoLevel2, {name40}, {name40.substr(0, 25) + "~1.TXT"}},
      {Scheme::IsoLevel2, {"  " + name40.substr(9) + "  "}, {"  " + name40.substr(9) + "  "}},
      {Scheme::JolietStandard, {name70}, {name70.substr(0, 58) + "~1.txt"}},
      {Scheme::JolietExtended, {name70}, {name70}},
      {Scheme::JolietExtended, {std::string(120, 'n') + ".txt"}, {std::string(104, 'n') + "~1.txt"}},
  };
  ExpectFits(cases);
}

TEST_F(NameFittingTest, VersionSuffixesStayOutOfTheFitting) {
  const std::string name70 = std::string(66, 'n') + ".txt";
  // A ';' with digits after it is set aside, the rest is fitted, and the suffix is put back. Thus
  // 31 letters plus ";12" stay whole at 34 bytes, while "ABCDEFGH;X" has no version and is a base
  // of 10 bytes, over the 8 allowed. Collisions are judged without the suffix, which is why
  // "FILE.TXT;2" gets a number and still ends in ";2".
  const std::vector<FitCase> cases = {
      // 8.3 names with their version stay as they are, the separator dot of a name without
      // extension included.
      {Scheme::IsoLevel1, {"MAKEFILE.AM;1", "MAKEFILE;1", "README.;1", "FILE.TXT;1"},
       {"MAKEFILE.AM;1", "MAKEFILE;1", "README.;1", "FILE.TXT;1"}},
      {Scheme::IsoLevel1, {"LONG NAME.TEXT;1"}, {"LONG N~1.TEX;1"}},
      {Scheme::IsoLevel2, {std::string(31, 'A') + ";12"}, {std::string(31, 'A') + ";12"}},
      {Scheme::JolietStandard, {name70 + ";1"}, {name70.substr(0, 58) + "~1.txt;1"}},
      // Not a version: nothing, or more than digits, after the ';'; a name that is only one.
      {Scheme::IsoLevel1, {"MAKEFILE.AM;", "ABCDEFGH;X", ";1"}, {"MAKEFILE.AM;", "ABCDEF~1", ";1"}},
      // One name to every reader, whatever the versions.
      {Scheme::IsoLevel1, {"FILE.TXT;1", "FILE.TXT", "FILE.TXT;2"}, {"FILE.TXT;1", "FILE~1.TXT", "FILE~2.TXT;2"}},
  };
  ExpectFits(cases);
}

TEST(JolietForbiddenCharacters, BecomeUnderscoresExceptAVersionSuffix) {
  // The row with NUL bytes passes its length of 8, since a string built from the bare literal
  // would end at the first NUL. Control characters each become one underscore, but 0x7F stays.
  // With keepVersion set, only a final ';' with digits survives, so "semi;colon.txt" loses its
  // semicolon either way.
  const struct {
    std::string name;
    bool keepVersion;
    std::string safe;
  } cases[] = {
      {"semi;colon.txt", false, "semi_colon.txt"},
      {"a;1", false, "a_1"},
      {"a;1", true, "a;1"},
      {"README.TXT;1", true, "README.TXT;1"},
      {"what?:*\\.txt;1", true, "what____.txt;1"},
      {"semi;colon.txt", true, "semi_colon.txt"},
      {std::string("a\0b\tc\x01\x1f\x7f", 8), false, "a_b_c__\x7f"},
      {"caf\xc3\xa9 \xe2\x80\xa2 ok", false, "caf\xc3\xa9 \xe2\x80\xa2 ok"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithoutJolietForbidden(c.name, c.keepVersion), c.safe) << c.name;
}

TEST_F(NameFittingTest, NamesAnEarlierSiblingHasAreNumbered) {
  // These names are all within their limits, so a number can come only from a collision. In the
  // first row the second entry takes ~1; the third, equal but for case, finds both names held and
  // becomes "a~2.txt" in its own lower case.
  const std::vector<FitCase> cases = {
      // "a.txt" and "A.TXT" from a case-sensitive disk have one ISO name.
      {Scheme::IsoLevel1, {"A.TXT", "A.TXT", "a.txt"}, {"A.TXT", "A~1.TXT", "a~2.txt"}},
      {Scheme::IsoLevel1, {"readme.txt", "README.TXT"}, {"readme.txt", "README~1.TXT"}},
      {Scheme::IsoLevel2, {"README.TXT", "README.TXT"}, {"README.TXT", "README~1.TXT"}},
      // Readers show "README.;1" from an image and "README" from disk alike.
      {Scheme::IsoLevel1, {"README.;1", "README"}, {"README.;1", "README~1"}},
      // The first keeps its name; a number a later sibling has is not given.
      {Scheme::IsoLevel1, {"A.TXT", "A.TXT", "A~1.TXT"}, {"A.TXT", "A~2.TXT", "A~1.TXT"}},
      // Joliet keeps letter case: only equal names collide.
      {Scheme::JolietStandard, {"Readme.txt", "README.TXT"}, {"Readme.txt", "README.TXT"}},
      {Scheme::JolietStandard, {"a.txt", "a.txt"}, {"a.txt", "a~1.txt"}},
      {Scheme::JolietExtended, {"a b", "a b"}, {"a b", "a b~1"}},
      // Names that read as no text are left to the caller, however many.
      {Scheme::JolietStandard, {"", ""}, {"", ""}},
  };
  ExpectFits(cases);
}

// Only names over the limits count as shortened; one numbered because a sibling had it, or
// one whose version suffix alone reaches past the limit, does not.
TEST_F(NameFittingTest, CountsTheNamesThatWereOverTheLimits) {
  // With 116 units this is over both Joliet limits, 64 and 110.
  const std::string name116 = std::string(112, 'n') + ".txt";
  // In the mixed level 1 row, "LONGNAME1.TXT" has a base of 9 and "A.HTML" an extension of 5 with
  // its dot, which makes 2. The second "A.TXT" is numbered without being counted, and
  // "MAKEFILE.AM;1" fits once its version is set aside.
  const struct {
    Scheme scheme;
    Names in;
    std::size_t shortened;
  } cases[] = {
      {Scheme::JolietStandard, {name116, "a.txt", "a.txt"}, 1},
      {Scheme::JolietStandard, {std::string(64, 'n'), std::string(65, 'n'), std::string(65, 'n')}, 2},
      {Scheme::JolietExtended, {name116, std::string(110, 'n')}, 1},
      {Scheme::JolietStandard, {std::string(64, 'n') + ";1"}, 0},
      {Scheme::IsoLevel1, {"LONGNAME1.TXT", "A.TXT", "A.TXT", "A.HTML", "MAKEFILE.AM;1"}, 2},
      {Scheme::IsoLevel2, {std::string(32, 'A'), std::string(31, 'A'), std::string(31, 'A')}, 1},
      {Scheme::IsoLevel1, {}, 0},
  };
  for (const auto& c : cases) {
    // One row has no names at all, and front() on an empty vector is undefined.
    SCOPED_TRACE(c.in.empty() ? "(none)" : c.in.front());
    Names names = c.in;
    const std::size_t shortened = c.scheme == Scheme::IsoLevel1        ? FitIsoNames(codec, names, kIsoLevel1)
                                  : c.scheme == Scheme::IsoLevel2      ? FitIsoNames(codec, names, kIsoLevel2)
                                  : c.scheme == Scheme::JolietStandard ? FitJolietNames(codec, names, kJolietStandard)
                                                                       : FitJolietNames(codec, names, kJolietExtended);
    EXPECT_EQ(shortened, c.shortened);
  }
}

// Number and tilde come out of the 8 bytes of the base: "~9" leaves 6 letters, "~10" only 5. The
// numbers start at 1, so index 9 holds the tenth name.
TEST_F(NameFittingTest, TenthShortenedNameLosesOneMoreCharacter) {
  Names names;
  for (int i = 0; i < 10; ++i) names.push_back("DOCUMENT NUMBER " + std::to_string(i) + ".TXT");
  names = Fit(Scheme::IsoLevel1, names);
  EXPECT_EQ(names[8], "DOCUME~9.TXT");
  EXPECT_EQ(names[9], "DOCUM~10.TXT");
}

// At level 1 a number leaves 6 bytes for the base. In "ABCDEÄÖ" byte 6 is the first half of Ä, so
// the cut backs up to 5 and the result is a byte shorter than it might be. The extension follows
// the same rule: the dot and Ä take 3 bytes, and Ö would reach 5 where 4 are allowed.
TEST_F(NameFittingTest, CutsInsideMultiByteCharactersKeepWholeCharacters) {
  const std::string ae = "\xC3\x84", oe = "\xC3\x96", ue = "\xC3\x9C", e = "\xC3\xA9";
  const std::string smile = "\xF0\x9F\x98\x80";  // two UTF-16 units, a surrogate pair
  // In the last row the name has 69 bytes and its trimmed extension 7, so the base would be 62
  // bytes: 56 x, a dot and two and a half é. It backs up to two é, and base plus extension then
  // have 63 units, which fit without a number.
  const std::vector<FitCase> cases = {
      // ISO limits count bytes.
      {Scheme::IsoLevel1, {"ABCDE" + ae + oe + ".TXT"}, {"ABCDE~1.TXT"}},
      {Scheme::IsoLevel1, {ae + oe + ue + ae + ".TXT"}, {ae + oe + ue + ae + ".TXT"}},
      {Scheme::IsoLevel1, {ae + oe + ue + ae + oe + ".TXT"}, {ae + oe + ue + "~1.TXT"}},
      {Scheme::IsoLevel1, {"A." + ae + oe + ue}, {"A." + ae}},
      {Scheme::IsoLevel2, {Repeat(e, 20) + ".TXT"}, {Repeat(e, 12) + "~1.TXT"}},
      // Joliet limits count UTF-16 units, and a cut never splits a pair.
      {Scheme::JolietStandard, {Repeat(e, 70) + ".txt"}, {Repeat(e, 58) + "~1.txt"}},
      {Scheme::JolietStandard, {Repeat(smile, 70) + ".txt"}, {Repeat(smile, 29) + "~1.txt"}},
      {Scheme::JolietStandard, {std::string(62, 'x') + smile}, {std::string(62, 'x') + smile}},
      {Scheme::JolietStandard, {std::string(61, 'x') + smile + smile}, {std::string(61, 'x') + "~1"}},
      // Trailing spaces make the base reach into the extension, but only to a character boundary.
      {Scheme::JolietStandard, {std::string(56, 'x') + "." + Repeat(e, 3) + std::string(6, ' ')},
       {std::string(56, 'x') + "." + Repeat(e, 2) + "." + Repeat(e, 3)}},
  };
  ExpectFits(cases);
}

TEST_F(NameFittingTest, ExtensionReachingTheLimitGivesWay) {
  // The whole base is given up before the extension is cut: "~1" takes 2 of the 31 bytes, leaving
  // a dot and 28 letters.
  EXPECT_EQ(Fit(Scheme::IsoLevel2, {"A." + std::string(40, 'E')}), Names{"~1." + std::string(28, 'E')});

  struct Case {
    Scheme scheme;
    std::size_t total;
  };
  for (const Case c : {Case{Scheme::IsoLevel2, 31}, Case{Scheme::JolietStandard, 64}, Case{Scheme::JolietExtended, 110}}) {
    // Extensions a little shorter than, as long as, and longer than the whole limit, with
    // enough siblings to reach two-digit numbers.
    Names names;
    for (std::size_t extLength : {c.total - 2, c.total - 1, c.total, c.total + 9}) {
      for (int i = 0; i < 12; ++i) names.push_back("AB." + std::string(extLength, 'E'));
      // This name has an empty base, so a number can find room only at the cost of the extension.
      names.push_back("." + std::string(extLength, 'E'));
    }
    const Names fitted = Fit(c.scheme, names);
    EXPECT_EQ(OverLimits(c.scheme, fitted), Names{});
    EXPECT_EQ(Duplicates(fitted), Names{});
  }
}

// MakeUnique only proposes a name and does not enter it in the list. The caller has to record it
// with Replace before asking again, or two siblings would be given the same one.
TEST_F(NameFittingTest, MakeUniqueGivesTheSameNameUntilItIsTaken) {
  SiblingNames list({"LONGNAME ONE.TXT"});
  EXPECT_EQ(MakeUnique("LONGNAME ONE", ".TXT", list, 8, bytes), "LONGNA~1.TXT");
  EXPECT_EQ(MakeUnique("LONGNAME ONE", ".TXT", list, 8, bytes), "LONGNA~1.TXT");
  list.Replace(0, "LONGNA~1.TXT");
  EXPECT_EQ(MakeUnique("LONGNAME ONE", ".TXT", list, 8, bytes), "LONGNA~2.TXT");
}

TEST_F(NameFittingTest, MakeUniqueStopsAtTheLastSixteenBitNumber) {
  const std::string base = "ABCDEFGHIJ";
  Names taken;
  // The counter is wider than 16 bits on purpose: a uint16_t never exceeds 65535, so the loop
  // would not end.
  for (uint32_t n = 1; n <= 65535; ++n) {
    const std::string number = std::to_string(n);
    // Builds the names MakeUnique would try, each 8 bytes long: "ABCDEF~1" for one digit, down to
    // "AB~65535" for five.
    taken.push_back(base.substr(0, 7 - number.size()) + "~" + number);
  }
  SiblingNames list(std::move(taken));
  // With every number held, the search ends and returns the last one although it is taken; a
  // result at this point is no proof of uniqueness.
  EXPECT_EQ(MakeUnique(base, "", list, 8, bytes), "AB~65535");
}

// The plain numbering, from 1 for every name, with a linear count of the taken names.
Names PlainFitIsoLevel1(Names names) {
  std::unordered_map<std::string, int> taken;
  std::unordered_set<std::string> earlier;
  for (const std::string& name : names) ++taken[AsciiUpper(name)];
  for (std::string& entry : names) {
    const SplitName split = SplitBaseExtension(TrimSpaces(entry));
    // The insert stands last so that it runs only for an entry within the limits. One that is too
    // long must not be recorded under a name it is about to lose; one that fits but repeats a
    // settled name fails the insert and goes on to be numbered.
    if (split.base.size() <= 8 && split.extension.size() <= 4 && earlier.insert(AsciiUpper(entry)).second) continue;
    std::string extension;
    for (char c : split.extension)
      if (c != ' ' && extension.size() < 4) extension += c;
    std::string result = split.base + extension;
    // The entry itself is still counted in taken here. A repeated name therefore finds its own
    // result held and is numbered, while a cut extension alone leads to a number only if a sibling
    // has the shorter name.
    if (split.base.size() > 8 || taken[AsciiUpper(result)] > 0) {
      for (uint32_t n = 1;; ++n) {
        const std::string number = std::to_string(n);
        result = split.base.substr(0, 7 - number.size()) + "~" + number + extension;
        if (taken[AsciiUpper(result)] == 0) break;
      }
    }
    // The old name is released and the new one counted only after the choice is made, so taken
    // matches the list again when the next entry starts.
    --taken[AsciiUpper(entry)];
    ++taken[AsciiUpper(result)];
    earlier.insert(AsciiUpper(result));
    entry = result;
  }
  return names;
}

// The mixture makes the searches interfere. "DOCUMENT NUMBER" and "DOCUMENT" both cut to DOCUME
// but have different extensions, and the ready-made "DOCUME~n" and "Docum~n" names occupy numbers
// the search would give. Some of those fit and repeat, while others, such as "DOCUME~12.TXT" with
// a base of 9, are themselves too long.
TEST_F(NameFittingTest, ResumedNumberingGivesTheSameNamesAsNumberingFromOne) {
  Names names;
  for (int i = 0; i < 3000; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 7) {
      case 0: names.push_back("DOCUMENT NUMBER " + n + ".TXT"); break;
      case 1: names.push_back("document part " + n + ".text"); break;
      case 2: names.push_back("DOCUME~" + std::to_string(i % 50) + ".TXT"); break;
      case 3: names.push_back("Docum~" + std::to_string(i % 120) + ".txt"); break;
      case 4: names.push_back("ARCHIVE" + n + ".TAR.GZ"); break;
      case 5: names.push_back("A" + n + ".TEXT"); break;
      default: names.push_back("DOCUMENT" + n); break;
    }
  }
  EXPECT_EQ(Fit(Scheme::IsoLevel1, names), PlainFitIsoLevel1(names));
}

// Touches only bytes in the ASCII letter ranges, so the bytes of é pass unchanged and the text
// stays valid UTF-8.
std::string SwapAsciiCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

TEST_F(NameFittingTest, ManySimilarNamesBecomeUniqueWithinLimits) {
  struct Case {
    Scheme scheme;
    // The front has 33 UTF-16 units. Two of them make 66, over 64 already; three make 99, and
    // "document 0.txt" adds 14 to reach 113, over 110.
    int repeats;  // of the common front, enough to go over the limit
  };
  const std::string front = "the quarterly r\xC3\xA9port of the year ";  // a cut may fall inside the é
  for (const Case c : {Case{Scheme::IsoLevel1, 1}, Case{Scheme::IsoLevel2, 1}, Case{Scheme::JolietStandard, 2},
                       Case{Scheme::JolietExtended, 3}}) {
    SCOPED_TRACE(static_cast<int>(c.scheme));
    const bool iso = c.scheme == Scheme::IsoLevel1 || c.scheme == Scheme::IsoLevel2;
    Names names;
    for (int i = 0; i < 20000; ++i) {
      const std::string name = Repeat(front, c.repeats) + "document " + std::to_string(i) + ".txt";
      names.push_back(iso ? AsciiUpper(name) : name);
    }
    // Siblings that already have names the numbering would give, in another letter case.
    // Fitting the first names alone gives what they get among all: the later ones are over the
    // limits and never equal a fitted name.
    Names kept = Fit(c.scheme, Names(names.begin(), names.begin() + 40));
    // The assignment inside the call updates kept as well, so it holds exactly what was appended
    // and can serve as the expected tail below.
    for (std::string& name : kept) names.push_back(name = SwapAsciiCase(name));

    const Names fitted = Fit(c.scheme, names);
    ASSERT_EQ(fitted.size(), names.size());
    // The appended siblings fit and differ from one another, so they must come out unchanged even
    // though 20000 names were numbered before their turn.
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), fitted.end() - 40));
    // For Joliet too, a number given must differ from the kept names by more than letter case.
    EXPECT_EQ(Duplicates(fitted), Names{});
    EXPECT_EQ(OverLimits(c.scheme, fitted), Names{});
    Names split;
    std::copy_if(fitted.begin(), fitted.end(), std::back_inserter(split),
                 [&](const std::string& name) { return !WholeCharacters(name); });
    EXPECT_EQ(split, Names{});
  }
}

}  // namespace
}  // namespace voluminar
