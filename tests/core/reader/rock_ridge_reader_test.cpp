/*
 * Feeds hand-built System Use bytes to ReadSystemUse and checks the names, attributes, times, link
 * targets and flags that come back. Small builders nest the bytes from the inside out: components
 * go into SL data, numbers in both byte orders into CE data, and Entry adds the header. Read then
 * passes the area on with no skip count, while AreasAt plays the disc and serves continuation
 * areas from a map. No image file is needed and the tests share no state. Malformed input is
 * expected to set the damaged flag while what was read before it can still be used.
 */
#include "core/reader/rock_ridge_reader.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace voluminar {
namespace {

using Bytes = std::vector<uint8_t>;

// The two arguments must be different vectors, as insert does not accept iterators into the vector
// it is growing.
void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// Eight bytes, the value low byte first and then high byte first: 77 gives 4D 00 00 00 00 00 00
// 4D.
Bytes Both32(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
          static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
          static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

// One entry: signature, length, version 1, then data.
Bytes Entry(const std::string& signature, const Bytes& data) {
  // The length counts the four header bytes as well, so data may have at most 251 bytes; with 252
  // the sum of 256 would wrap to 0.
  Bytes entry{static_cast<uint8_t>(signature[0]), static_cast<uint8_t>(signature[1]),
              static_cast<uint8_t>(4 + data.size()), 1};
  Append(entry, data);
  return entry;
}
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }
// Flag 1 says the name goes on in the next NM entry, 2 stands for the current folder and 4 for the
// parent. With the flags byte, one entry has room for 250 bytes of name.
Bytes NM(uint8_t flags, const std::string& name) {
  Bytes data{flags};
  Append(data, Text(name));
  return Entry("NM", data);
}
// SL components: flags, length, content.
Bytes Component(uint8_t flags, const std::string& content = "") {
  // The length here counts the content alone, unlike an entry's. Flag 1 continues the component in
  // the next one, 2 is ".", 4 is ".." and 8 is the root.
  Bytes c{flags, static_cast<uint8_t>(content.size())};
  Append(c, Text(content));
  return c;
}
// These flags belong to the whole entry, where 1 means that another SL entry follows; each
// component carries its own besides.
Bytes SL(uint8_t flags, const std::vector<Bytes>& components) {
  Bytes data{flags};
  for (const Bytes& c : components) Append(data, c);
  return Entry("SL", data);
}
Bytes CE(uint32_t block, uint32_t offset, uint32_t length) {
  Bytes data = Both32(block);
  Append(data, Both32(offset));
  Append(data, Both32(length));
  return Entry("CE", data);
}
Bytes PadEntry() { return Entry("PD", {0, 0}); }
Bytes Concat(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& p : parts) Append(out, p);
  return out;
}

// Continuation areas by byte position (block * 2048 + offset).
ContinuationReader AreasAt(const std::map<uint64_t, Bytes>& areas) {
  // The map is captured by copy, so the reader stays valid after the argument is gone. An unknown
  // position gives no bytes, and an area is cut to the length asked for but never filled up to it,
  // so tests may ask for 64 bytes of a shorter area.
  return [areas](uint64_t block, uint32_t offset, uint32_t length) {
    const auto found = areas.find(block * 2048 + offset);
    if (found == areas.end()) return Bytes{};
    Bytes bytes = found->second;
    if (bytes.size() > length) bytes.resize(length);
    return bytes;
  };
}

RockRidgeEntries Read(const Bytes& area, const std::map<uint64_t, Bytes>& more = {}) {
  return ReadSystemUse(area, 0, AreasAt(more));
}

TEST(RockRidgeReaderTest, NamesJoinedOverEntriesAndDotsCarryNone) {
  struct Case {
    const char* what;
    Bytes area;
    bool hasName;
    std::string name;
  };
  // Two pieces of 180 make 360 bytes, over the limit of 255, and such a name is dropped whole
  // rather than cut. With "-tail" the sum is 185 and the name is kept.
  const std::string longName(180, 'n');
  const std::vector<Case> cases = {
      {"one entry", NM(0, "readme.txt"), true, "readme.txt"},
      {"continued", Concat({NM(1, longName), NM(0, "-tail")}), true, longName + "-tail"},
      {"current", NM(2, ""), false, ""},
      {"parent", NM(4, ""), false, ""},
      {"over 255 bytes", Concat({NM(1, longName), NM(0, longName)}), false, ""},
  };
  for (const Case& c : cases) {
    const RockRidgeEntries entries = Read(c.area);
    EXPECT_EQ(entries.hasName, c.hasName) << c.what;
    EXPECT_EQ(entries.fields.Name, c.name) << c.what;
    EXPECT_TRUE(entries.hasPosixEntry) << c.what;
  }
}

TEST(RockRidgeReaderTest, PosixAttributesInBothLengths) {
  // Four fields of eight bytes plus the header make 36; the inode number adds eight more for 44.
  // Without it the inode reads as 0.
  Bytes px36 = Both32(0100644);
  Append(px36, Both32(3));
  Append(px36, Both32(1000));
  Append(px36, Both32(100));
  Bytes px44 = px36;
  Append(px44, Both32(4242));
  for (const auto& [data, inode] : {std::pair{px36, 0u}, std::pair{px44, 4242u}}) {
    const RockRidgeEntries entries = Read(Entry("PX", data));
    EXPECT_TRUE(entries.hasMode);
    EXPECT_EQ(entries.fields.Mode, 0100644u);
    EXPECT_EQ(entries.fields.Links, 3u);
    EXPECT_EQ(entries.fields.Uid, 1000u);
    EXPECT_EQ(entries.fields.Gid, 100u);
    EXPECT_EQ(entries.fields.Inode, inode);
  }
  // Cut short: the mode is not taken from bytes that are not there.
  EXPECT_FALSE(Read(Entry("PX", Both32(0100644))).hasMode);
}

TEST(RockRidgeReaderTest, TimesTakenInTheirFlagsOrder) {
  // 2021-03-04 05:06:07 at UTC+1 (4 quarter hours) is 04:06:07 UTC: 1614830767.
  const Bytes shortTime{121, 3, 4, 5, 6, 7, 4};
  // The first byte counts years from 1900, so 100 is 2000 and 121 is 2021.
  const Bytes otherShort{100, 1, 1, 0, 0, 0, 0};  // 2000-01-01 00:00:00 UTC: 946684800
  // Sixteen digits, the last two being hundredths of a second: 50 becomes 500000000 nanoseconds.
  // The zone follows as a single binary byte, not as a digit.
  Bytes longTime = Text("2021030405060750");
  longTime.push_back(4);
  const Bytes unset(17, '0');

  struct Case {
    const char* what;
    Bytes data;
    bool modified, accessed;
    int64_t modifiedAt, accessedAt;
    uint32_t modifiedNanoseconds;
  };
  // The first byte tells which times are present: 1 creation, 2 modify, 4 access, and 0x80 for the
  // 17-byte form. They follow in that order, so 0x07 announces three times of seven bytes. In the
  // case cut short, 0x06 announces two but only one is there, and that one is still taken.
  const std::vector<Case> cases = {
      // creation, modify, access: the second is the modify time
      {"short form", Concat({{0x07}, otherShort, shortTime, otherShort}), true, true, 1614830767, 946684800, 0},
      {"modify only", Concat({{0x02}, shortTime}), true, false, 1614830767, 0, 0},
      {"long form", Concat({{0x86}, longTime, longTime}), true, true, 1614830767, 1614830767, 500000000},
      {"long form unset year", Concat({{0x82}, unset}), false, false, 0, 0, 0},
      {"cut short", Concat({{0x06}, shortTime}), true, false, 1614830767, 0, 0},
      // genisoimage's offset for dates from 2038 on is 24 hours off and out of range: read as
      // none, as a directory record's is, so 2040-06-15 12:00 stays on its day (2223374400).
      {"offset out of range", Concat({{0x02}, Bytes{140, 6, 15, 12, 0, 0, 0xA0}}), true, false, 2223374400, 0, 0},
      {"long form offset out of range", Concat({{0x82}, Text("2040061512000000"), Bytes{0xA0}}), true, false,
       2223374400, 0, 0},
  };
  for (const Case& c : cases) {
    const RockRidgeEntries entries = Read(Entry("TF", c.data));
    EXPECT_EQ(entries.fields.HasModified, c.modified) << c.what;
    EXPECT_EQ(entries.fields.HasAccessed, c.accessed) << c.what;
    if (c.modified) {
      EXPECT_EQ(entries.fields.Modified.seconds, c.modifiedAt) << c.what;
      EXPECT_EQ(entries.fields.Modified.nanoseconds, c.modifiedNanoseconds) << c.what;
    }
    if (c.accessed) {
      EXPECT_EQ(entries.fields.Accessed.seconds, c.accessedAt) << c.what;
    }
  }
  // The modify time is kept, as the table shows, but the absent access time still has to be
  // reported.
  EXPECT_TRUE(Read(Entry("TF", Concat({{0x06}, shortTime}))).damaged);
}

TEST(RockRidgeReaderTest, LinkTargetsFromComponents) {
  struct Case {
    const char* what;
    Bytes area;
    std::string target;
  };
  // Components are joined with a slash unless the one before has the continue flag. Over two
  // entries, "b" carries that flag and takes "c" from the next entry, so a, b, c, d become
  // "a/bc/d".
  const std::vector<Case> cases = {
      {"relative", SL(0, {Component(4), Component(0, "lib"), Component(0, "x")}), "../lib/x"},
      {"absolute", SL(0, {Component(8), Component(0, "abs"), Component(0, "y")}), "/abs/y"},
      {"root alone", SL(0, {Component(8)}), "/"},
      {"current", SL(0, {Component(2), Component(0, "here")}), "./here"},
      {"component continued", SL(0, {Component(1, "lo"), Component(0, "ng"), Component(0, "z")}), "long/z"},
      {"over two entries",
       Concat({SL(1, {Component(0, "a"), Component(1, "b")}), SL(0, {Component(0, "c"), Component(0, "d")})}), "a/bc/d"},
      // Repeated slashes as mkisofs and xorriso write them, a ROOT for each; a last slash as
      // an empty component.
      {"repeated slashes", SL(0, {Component(2), Component(8), Component(8), Component(0, "file")}), ".///file"},
      {"double slash inside", SL(0, {Component(0, "a"), Component(8), Component(0, "b")}), "a//b"},
      {"last slash", SL(0, {Component(8), Component(0, "tmp"), Component(0)}), "/tmp/"},
      {"double root", SL(0, {Component(8), Component(8), Component(0, "x")}), "//x"},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.area).fields.SymlinkTarget, c.target) << c.what;
  // A component longer than its entry is damage, not a read past it.
  Bytes cut = SL(0, {Component(0, "abc")});
  // The entry has ten bytes: header, entry flags, component flags, component length and "abc".
  // Fourth from the end is the component length, which now claims 200 bytes instead of 3.
  cut[cut.size() - 4] = 200;
  EXPECT_TRUE(Read(cut).damaged);
}

TEST(RockRidgeReaderTest, ContinuationAreasFollowedAndBounded) {
  const Bytes tail = Concat({NM(0, "-continued"), SL(0, {Component(0, "target")})});
  {
    // The area lies at 40 * 2048 + 100 = 82020. The name begun in the record must be completed
    // from it, so the pending continue flag has to outlast the change of area.
    const RockRidgeEntries entries = Read(Concat({NM(1, "name"), CE(40, 100, static_cast<uint32_t>(tail.size()))}), {{40 * 2048 + 100, tail}});
    EXPECT_EQ(entries.fields.Name, "name-continued");
    EXPECT_EQ(entries.fields.SymlinkTarget, "target");
    EXPECT_FALSE(entries.damaged);
  }
  struct Case {
    const char* what;
    std::map<uint64_t, Bytes> areas;
  };
  // An area that leads to itself, two that lead to each other, and a chain longer than allowed.
  const Bytes self = Concat({NM(1, "x"), CE(50, 0, 64)});
  std::map<uint64_t, Bytes> chain;
  // Blocks 60 to 259 each lead to the next and none comes twice, so recognising a position already
  // visited would not end this walk; a limit on the number of areas has to.
  for (uint32_t i = 0; i < 200; ++i) chain[uint64_t{60 + i} * 2048] = Concat({PadEntry(), CE(61 + i, 0, 64)});
  const std::vector<Case> cases = {
      {"itself", {{50 * 2048, self}}},
      {"pair", {{50 * 2048, Concat({NM(1, "x"), CE(51, 0, 64)})}, {51 * 2048, Concat({NM(1, "y"), CE(50, 0, 64)})}}},
  };
  for (const Case& c : cases) {
    const RockRidgeEntries entries = Read(CE(50, 0, 64), c.areas);
    EXPECT_TRUE(entries.damaged) << c.what;
  }
  const RockRidgeEntries longChain = Read(CE(60, 0, 64), chain);
  EXPECT_TRUE(longChain.damaged);
  // A huge length is refused before anything is asked for.
  bool asked = false;
  // ReadSystemUse is called directly, as the callback has to note whether it was asked for bytes
  // at all.
  const RockRidgeEntries huge = ReadSystemUse(CE(9, 0, 0xFFFFFFFF), 0, [&](uint64_t, uint32_t, uint32_t) {
    asked = true;
    return Bytes{};
  });
  EXPECT_TRUE(huge.damaged);
  EXPECT_FALSE(asked);
}

TEST(RockRidgeReaderTest, IndicatorExtensionAndRelocation) {
  // The first byte is the length of the identifier, ten for "RRIP_1991A". The next two are the
  // lengths of the description and source texts, both absent here, and the last is the extension
  // version.
  Bytes er{10, 0, 0, 1};
  Append(er, Text("RRIP_1991A"));
  Bytes otherEr{9, 0, 0, 1};
  Append(otherEr, Text("AAIP_0200"));
  const RockRidgeEntries root = Read(Concat({Entry("SP", {0xBE, 0xEF, 0}), Entry("ER", er)}));
  EXPECT_TRUE(root.hasSuspIndicator);
  EXPECT_TRUE(root.rripExtension);
  EXPECT_FALSE(Read(Entry("ER", otherEr)).rripExtension);
  EXPECT_FALSE(Read(Entry("SP", {0xBE, 0xEE, 0})).hasSuspIndicator);
  // The third byte of SP is the skip count, handed back for the caller to pass on when it reads
  // other records.
  EXPECT_EQ(Read(Entry("SP", {0xBE, 0xEF, 5})).skipBytes, 5);

  const RockRidgeEntries child = Read(Entry("CL", Both32(77)));
  ASSERT_TRUE(child.childLink);
  EXPECT_EQ(*child.childLink, 77u);
  const RockRidgeEntries moved = Read(Concat({Entry("RE", {}), Entry("PL", Both32(23))}));
  EXPECT_TRUE(moved.relocated);
  ASSERT_TRUE(moved.parentLink);
  EXPECT_EQ(*moved.parentLink, 23u);

  // The skip count passes over bytes that would otherwise read as an entry.
  const Bytes skipped = Concat({{'N', 'M', 9, 1, 0, 'b', 'a', 'd', '!'}, NM(0, "good")});
  // The skip of 9 matches the size of the first entry exactly, so the walk starts at the header of
  // "good".
  EXPECT_EQ(ReadSystemUse(skipped, 9, {}).fields.Name, "good");
}

TEST(RockRidgeReaderTest, DevicesStopAndDamage) {
  // The device number comes in two halves, high one first: 8 and 1 give 8 * 2^32 + 1 =
  // 34359738369.
  Bytes pn = Both32(8);
  Append(pn, Both32(1));
  EXPECT_EQ(Read(Entry("PN", pn)).fields.Device, (uint64_t{8} << 32) | 1);
  // Entries after ST are not read; an entry longer than the area ends the walk.
  EXPECT_FALSE(Read(Concat({Entry("ST", {}), NM(0, "after")})).hasName);
  Bytes overlong = NM(0, "name");
  // Index 2 is the length byte. The entry is 9 bytes long but now claims 200, more than the area
  // holds.
  overlong[2] = 200;
  const RockRidgeEntries entries = Read(Concat({NM(0, "kept"), overlong}));
  EXPECT_TRUE(entries.damaged);
  EXPECT_EQ(entries.fields.Name, "kept");
  // An entry shorter than its own header ends the walk too.
  EXPECT_TRUE(Read({'N', 'M', 2, 1, 0, 0}).damaged);
}

}  // namespace
}  // namespace voluminar
