/*
 * Checks the raw volume descriptor bytes that a new project and an edit of its properties produce,
 * by cutting out fields at fixed offsets and comparing them with hand-built strings. The fixture
 * tests start from a new data project, and some go on through ReadVolumeProperties and
 * ApplyVolumeProperties to both descriptors. The date tests need no project: they convert one
 * fixed instant under a chosen time zone.
 */
#include "core/model/volume_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

#include "core/model/cindervale.h"
#include "support/scripted_interaction.h"
#include "support/time_zone.h"

namespace voluminar {
namespace {

constexpr std::time_t kDec14At1550Utc = 1734191400;  // 2024-12-14 15:50:00 UTC

std::string Bytes(const TVolumeDescriptor& d, std::size_t position, std::size_t count) {
  return std::string(reinterpret_cast<const char*>(d.data() + position), count);
}

std::string Zeros(std::size_t count) { return std::string(count, '\0'); }

// Puts a zero byte before each character, which gives big-endian UCS-2 for ASCII input only.
std::string Ucs2(const std::string& ascii) {
  std::string out;
  for (char c : ascii) out += std::string{'\0', c};
  return out;
}

class NewProjectDescriptors : public ::testing::Test {
 protected:
  // Must stay declared before project, which is constructed from it: members are initialised in
  // declaration order.
  test::ScriptedInteraction interaction;
  TCindervale project{interaction};
  void SetUp() override { ASSERT_TRUE(project.NewProject(kKindData)); }
};

TEST_F(NewProjectDescriptors, PrimaryDefaults) {
  const auto& pvd = project.FPvd;
  // The literal is split because \x01 would otherwise take the following C, D, 0, 0 and 1 as hex
  // digits; the length 8 keeps the final zero byte.
  EXPECT_EQ(Bytes(pvd, 0, 8), std::string("\x01" "CD001\x01\x00", 8));
  const std::string volumeId = Bytes(pvd, 40, 13);
  EXPECT_TRUE(std::regex_match(volumeId, std::regex(R"(\d{8}_\d{4})"))) << volumeId;
  // The 13 characters end at 53 and the 32-byte field at 72; the 19 bytes between are zeros, not
  // spaces.
  EXPECT_EQ(Bytes(pvd, 53, 19), Zeros(19));
  EXPECT_EQ(Bytes(pvd, 318, 128), "Your Company" + Zeros(116));
  EXPECT_EQ(Bytes(pvd, 574, 128), "Voluminar" + Zeros(119));
  EXPECT_EQ(Bytes(pvd, 8, 32), Zeros(32));
  EXPECT_EQ(pvd[881], 1);
  EXPECT_EQ(Bytes(pvd, 813, 17), Bytes(pvd, 830, 17));
  EXPECT_EQ(Bytes(pvd, 813, 17), Bytes(pvd, 864, 17));
  EXPECT_EQ(Bytes(pvd, 847, 17), Zeros(17));
  EXPECT_EQ(GetLe16(pvd.data() + 120), 1);
  EXPECT_EQ(GetBe16(pvd.data() + 126), 1);
  EXPECT_EQ(GetBe16(pvd.data() + 130), 2048);
  // Compared with constant bytes, so nothing in this record may depend on the time of the run.
  EXPECT_EQ(Bytes(pvd, 156, 34),
            std::string("\x22\x00\x15\x00\x00\x00\x00\x00\x00\x15\x00\x00\x00\x00\x00\x00\x00\x00"
                        "\x68\x0B\x0C\x01\x02\x03\x08\x02\x00\x00\x01\x00\x00\x01\x01\x00", 34));
}

TEST_F(NewProjectDescriptors, SupplementaryDefaults) {
  const auto& svd = project.FSvd;
  EXPECT_EQ(svd[0], 2);
  EXPECT_EQ(Bytes(svd, 88, 3), "\x25\x2F\x40");
  EXPECT_EQ(Bytes(svd, 40, 26), Ucs2(Bytes(project.FPvd, 40, 13)));
  EXPECT_EQ(Bytes(svd, 66, 6), Zeros(6));
  EXPECT_EQ(Bytes(svd, 318, 128), Ucs2("Your Company") + Zeros(104));
  EXPECT_EQ(Bytes(svd, 813, 17), Bytes(project.FPvd, 813, 17));
}

TEST_F(NewProjectDescriptors, PropertiesOkWritesBothDescriptors) {
  VolumeProperties p = project.ReadVolumeProperties();
  EXPECT_EQ(p.texts[kPublisherId], "Your Company");
  EXPECT_TRUE(p.joliet);
  EXPECT_FALSE(p.udf);

  p.texts[kVolumeId] = std::string(32, 'V');
  p.texts[kSystemId] = "LINUX";
  p.texts[kPublisherId] = "";
  p.texts[kCopyrightFileId] = std::string(40, 'C');
  p.joliet = false;
  p.udf = true;
  p.isoLevel = 1;
  p.jolietLevel = 1;
  project.ApplyVolumeProperties(p);

  // Both descriptors take the new texts, although joliet has just been switched off.
  const auto &pvd = project.FPvd, &svd = project.FSvd;
  EXPECT_EQ(Bytes(pvd, 40, 32), std::string(32, 'V'));
  EXPECT_EQ(Bytes(svd, 40, 32), Ucs2(std::string(16, 'V')));
  EXPECT_EQ(Bytes(svd, 88, 3), "\x25\x2F\x40");
  EXPECT_EQ(Bytes(svd, 8, 32), Ucs2("LINUX") + Zeros(22));
  EXPECT_EQ(Bytes(pvd, 318, 128), Zeros(128));
  EXPECT_EQ(Bytes(pvd, 702, 37), std::string(37, 'C'));
  // The 37 bytes hold 18 whole two-byte characters, 36 bytes, and the odd last byte stays zero.
  EXPECT_EQ(Bytes(svd, 702, 37), Ucs2(std::string(18, 'C')) + Zeros(1));
  EXPECT_EQ(project.FFileSystems, kFsIso9660 | kFsUdf);
  EXPECT_EQ(project.FIsoNameLevel, 1);
  EXPECT_EQ(project.FJolietNameLevel, 1);
}

TEST_F(NewProjectDescriptors, TextsAreNotCutInsideACharacter) {
  VolumeProperties p = project.ReadVolumeProperties();
  p.texts[kVolumeId] = std::string(31, 'A') + "\xC3\xA9";  // 33 bytes, the last character two
  project.ApplyVolumeProperties(p);
  // A plain cut at 32 bytes would keep half of the last character, so all of it is dropped and a
  // zero fills the gap.
  EXPECT_EQ(Bytes(project.FPvd, 40, 32), std::string(31, 'A') + Zeros(1));
  EXPECT_EQ(Bytes(project.FSvd, 40, 32), Ucs2(std::string(16, 'A')));
}

// POSIX zone strings count hours west of UTC as positive: CET-1 is 60 minutes ahead, 60 / 15 = 4,
// and EST5 gives -300 / 15 = -20.
TEST(VolumeDate, OffsetByteIsTheZoneInQuarterHours) {
  struct Case {
    const char* tz;
    const char* digits;
    int8_t offset;
  } cases[] = {
      {"UTC0", "2024121415500000", 0},
      {"CET-1", "2024121416500000", 4},
      {"CST-8", "2024121423500000", 32},
      {"EST5", "2024121410500000", -20},
  };
  for (const auto& c : cases) {
    test::TimeZone zone(c.tz);
    uint8_t date[17];
    DateTimeToVolumeDate(kDec14At1550Utc, date);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(date), 16), c.digits) << c.tz;
    // The last byte is a signed binary number, not a digit: -20 is stored as 236.
    EXPECT_EQ(static_cast<int8_t>(date[16]), c.offset) << c.tz;
  }
}

TEST(VolumeDate, DefaultVolumeIdIsLocalMonthDayYearHourMinute) {
  test::TimeZone zone("UTC0");
  EXPECT_EQ(DefaultVolumeId(kDec14At1550Utc), "12142024_1550");
}

}  // namespace
}  // namespace voluminar
