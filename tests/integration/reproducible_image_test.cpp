// SOURCE_DATE_EPOCH: images made from the same tree are the same bytes from run to run and from
// zone to zone, and their volume dates are the moment it names, as other readers show them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "integration/reader_output.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace voluminar::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kEpoch = "SOURCE_DATE_EPOCH=1734191400";  // 2024-12-14 15:50:00 UTC

class ReproducibleImage : public testing::Test {
 protected:
  void SetUp() override {
    tree_.File("src/docs/readme.txt", "read me\n");
    tree_.File("src/data.bin", std::string(5000, 'x'));
  }

  fs::path Make(const std::string& name, const std::string& zone) {
    const fs::path output = tree_.Path() / name;
    const CommandResult made = RunCommand(
        {VOLUMINAR_CLI, "make", "-R", "--udf", "-o", output.string(), (tree_.Path() / "src").string() + "/"}, {},
        {"LC_ALL=C.UTF-8", kEpoch, "TZ=" + zone});
    EXPECT_EQ(made.exitCode, 0) << made.Describe();
    return output;
  }

  TempTree tree_;
};

// Each make reads the files, which moves their access times: that must not show.
TEST_F(ReproducibleImage, SameBytesInEveryZoneAndAfterTheFilesWereRead) {
  const std::string first = ReadWholeFile(Make("utc.iso", "UTC0"));
  ASSERT_FALSE(first.empty());
  const timespec times[2] = {{1000000000, 0}, {0, UTIME_OMIT}};
  ASSERT_EQ(utimensat(AT_FDCWD, (tree_.Path() / "src/data.bin").c_str(), times, 0), 0);
  for (const char* zone : {"CET-1", "EST5", "NZST-12NZDT,M9.5.0,M4.1.0/3"})
    EXPECT_TRUE(ReadWholeFile(Make(std::string(zone).substr(0, 3) + ".iso", zone)) == first) << zone;
}

TEST_F(ReproducibleImage, VolumeDatesAndDefaultNameAreThePinnedMomentInUtc) {
  const fs::path iso = Make("disc.iso", "CET-1");
  const CommandResult described = RunCommand({"isoinfo", "-d", "-i", iso.string()}, {}, {"TZ=UTC0"});
  ASSERT_EQ(described.exitCode, 0) << described.Describe();
  EXPECT_NE(described.out.find("Volume id: 12142024_1550"), std::string::npos) << described.out;
  const CommandResult pvd = RunCommand({"xorriso", "-indev", iso.string(), "-pvd_info"});
  ASSERT_EQ(pvd.exitCode, 0) << pvd.Describe();
  for (const char* date : {"Creation Time: 2024121415500000", "Modif. Time  : 2024121415500000"})
    EXPECT_NE(pvd.out.find(date), std::string::npos) << pvd.out;
  const CommandResult udf = RunCommand({"udfinfo", iso.string()});
  ASSERT_EQ(udf.exitCode, 0) << udf.Describe();
  EXPECT_NE(udf.out.find("vsid=675DA928675DA928"), std::string::npos) << udf.out;
}

}  // namespace
}  // namespace voluminar::test
