// Files in several extents through voluminar-cli, read back by xorriso, 7z and bsdtar: a sparse
// file of 4.5 GB made into an image by us and by xorriso -iso-level 3, and a small file crafted
// in parts (no tool splits small files). Each shows as one file with all its bytes.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/image_fixtures.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace voluminar::test {
namespace {

namespace fs = std::filesystem;

CommandResult Tool(const std::vector<std::string>& argv) { return RunCommand(argv, {}, {"LC_ALL=C.UTF-8"}); }

CommandResult Cli(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), VOLUMINAR_CLI);
  return Tool(arguments);
}

// Zero when the file a reader writes to its standard output has the bytes of expected.
CommandResult CompareOutput(const std::string& readerCommand, const fs::path& expected) {
  return RunCommand({"sh", "-c", readerCommand + " | cmp - '" + expected.string() + "'"}, {}, {"LC_ALL=C.UTF-8"});
}

// The size bsdtar tvf and 7z l show for the line that names file.
uint64_t ListedSize(const std::string& output, const std::string& file, const std::regex& line) {
  for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it)
    if ((*it)[2].str() == file) return std::stoull((*it)[1].str());
  ADD_FAILURE() << file << " is not listed:\n" << output;
  return 0;
}

// "-r--r--r--  0 0      0  4500000000 Dec 15 12:52 big.bin"
const std::regex kBsdtarLine(R"(\S{10}\s+\d+\s+\S+\s+\S+\s+(\d+) \S+\s+\d+\s+\S+ ([^\n]+))");
// "2026-12-15 12:52:00 .....   4500000000   4500000000  big.bin"
const std::regex k7zLine(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \S{5}\s+(\d+)\s+\d*\s+([^\n ]+))");
// "- 4500000000 2026-12-15 12:52:00 /big.bin"
const std::regex kOurLine(R"([-d]\s+(\d+) \S+ \S+ ([^\n]+))");

class LargeFileCheck : public ::testing::Test {
 protected:
  // Marker bytes where the extents meet and at 4 GiB, so a part read twice, left out or out of
  // order shows.
  static constexpr uint64_t kSize = 4'500'000'000;
  static constexpr uint64_t kMarkers[] = {0, 0xFFFFF7FF, 0xFFFFF800, 0x100000000, kSize - 1};

  // One large-file test at a time, also across the test programs ctest runs side by side:
  // the free room each one checks must still be there while it writes. Declared before the
  // work folder, so it is let go only once that folder is gone.
  struct LargeFileLock {
    int fd = ::open((fs::temp_directory_path() / "voluminar-large-file-tests.lock").c_str(),
                    O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    LargeFileLock() {
      if (fd >= 0) ::flock(fd, LOCK_EX);
    }
    ~LargeFileLock() {
      if (fd >= 0) ::close(fd);
    }
  };

  void SetUp() override {
    struct statvfs room {};
    // The image and one copy of the file at a time.
    if (statvfs(work_.Path().c_str(), &room) != 0 || uint64_t{room.f_bavail} * room.f_frsize < 2 * kSize + (1u << 30))
      GTEST_SKIP() << "needs some 10 GB free under " << work_.Path() << " for a 4.5 GB file and its image";
    source_ = work_.Folder("src");
    big_ = source_ / "big.bin";
    WriteFileBytes(big_, "");
    fs::resize_file(big_, kSize);
    for (const uint64_t at : kMarkers) PatchBytes(big_, at, std::string(1, static_cast<char>('A' + at % 23)));
    WriteFileBytes(source_ / "small.txt", "small");
  }

  void ExpectOneRowInOurListing(const fs::path& image) {
    const CommandResult listed = Cli({"ls", "-l", image.string()});
    ASSERT_EQ(listed.exitCode, 0) << listed.Describe();
    EXPECT_EQ(ListedSize(listed.out, "/big.bin", kOurLine), kSize) << listed.out;
    EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 2) << listed.out;
  }

  LargeFileLock lock_;
  TempTree work_;
  fs::path source_;
  fs::path big_;
};

TEST_F(LargeFileCheck, OurImageReadsWholeInOtherReaders) {
  const fs::path image = work_.Path() / "ours.iso";
  const CommandResult made =
      Cli({"make", "-o", image.string(), "--udf", big_.string(), (source_ / "small.txt").string()});
  ASSERT_EQ(made.exitCode, 0) << made.Describe();

  const Listing expected = {{"/BIG.BIN", {false, kSize}}, {"/SMALL.TXT", {false, 5}}};
  EXPECT_EQ(XorrisoListing(image, false), expected);
  EXPECT_EQ(XorrisoListing(image, true),
            (Listing{{"/big.bin", {false, kSize}}, {"/small.txt", {false, 5}}}));
  const CommandResult tar = Tool({"bsdtar", "tvf", image.string()});
  ASSERT_EQ(tar.exitCode, 0) << tar.Describe();
  EXPECT_EQ(ListedSize(tar.out, "big.bin", kBsdtarLine), kSize);
  for (const char* type : {"-tiso", "-tudf"}) {
    SCOPED_TRACE(type);
    const CommandResult seven = Tool({"7z", "l", type, image.string()});
    ASSERT_EQ(seven.exitCode, 0) << seven.Describe();
    EXPECT_EQ(ListedSize(seven.out, "big.bin", k7zLine), kSize);
    const CommandResult same =
        CompareOutput("7z x -so " + std::string(type) + " '" + image.string() + "' big.bin", big_);
    EXPECT_EQ(same.exitCode, 0) << same.Describe();
  }
  ExpectOneRowInOurListing(image);
}

// xorriso writes a file of 4 GiB or more as parts; ls shows it once, extract writes it once,
// whole, and convert writes it back as parts xorriso reads.
TEST_F(LargeFileCheck, XorrisoPartsOpenExtractAndConvertAsOneFile) {
  const fs::path image = work_.Path() / "theirs.iso";
  XorrisoMkisofs({"-iso-level", "3", "-J"}, source_, image);
  ExpectOneRowInOurListing(image);

  const fs::path out = work_.Path() / "out";
  const CommandResult extracted = Cli({"extract", image.string(), "/big.bin", "-C", out.string()});
  ASSERT_EQ(extracted.exitCode, 0) << extracted.Describe();
  const CommandResult same = RunCommand({"cmp", (out / "big.bin").string(), big_.string()});
  EXPECT_EQ(same.exitCode, 0) << same.Describe();
  fs::remove_all(out);

  const fs::path converted = work_.Path() / "converted.iso";
  const CommandResult conversion = Cli({"convert", "--rebuild", image.string(), converted.string()});
  ASSERT_EQ(conversion.exitCode, 0) << conversion.Describe();
  fs::remove(image);
  EXPECT_EQ(XorrisoListing(converted, true), (Listing{{"/big.bin", {false, kSize}}, {"/small.txt", {false, 5}}}));
  const CommandResult convertedSame = CompareOutput("7z x -so -tiso '" + converted.string() + "' big.bin", big_);
  EXPECT_EQ(convertedSame.exitCode, 0) << convertedSame.Describe();
}

// A small file in three parts, as some tools write them: one row, one extraction without a
// question about replacing, and a converted image with one record xorriso reads.
TEST(MultiExtentCheck, SmallFileInPartsListsExtractsAndConvertsWhole) {
  TempTree work;
  const fs::path image = work.Path() / "parts.iso";
  std::string records;
  const uint32_t lengths[] = {2048, 2048, 100};
  for (uint32_t i = 0; i < 3; ++i) {
    std::string record = DirectoryRecord(19 + i, lengths[i], false, "BIG.DAT;1");
    if (i < 2) record[25] = static_cast<char>(record[25] | 0x80);
    records += record;
  }
  WriteImageWithRoot(image, {records});
  const std::string content = std::string(2048, 'a') + std::string(2048, 'b') + std::string(100, 'c');
  PatchBytes(image, 19 * 2048, content);

  const CommandResult listed = Cli({"ls", "-l", image.string()});
  ASSERT_EQ(listed.exitCode, 0) << listed.Describe();
  EXPECT_TRUE(std::regex_match(listed.out, std::regex(R"(-\s+4196 \S+ \S+ /BIG\.DAT;1\n)"))) << listed.out;

  const fs::path out = work.Path() / "out";
  const CommandResult extracted = Cli({"extract", image.string(), "-C", out.string()});
  EXPECT_EQ(extracted.exitCode, 0) << extracted.Describe();
  EXPECT_EQ(ReadFileBytes(out / "BIG.DAT"), content);
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);

  const fs::path converted = work.Path() / "converted.iso";
  const CommandResult conversion = Cli({"convert", "--rebuild", image.string(), converted.string()});
  ASSERT_EQ(conversion.exitCode, 0) << conversion.Describe();
  EXPECT_EQ(XorrisoListing(converted, false), (Listing{{"/BIG.DAT", {false, 4196}}}));
  const fs::path theirs = work.Path() / "theirs";
  XorrisoExtract(converted, false, theirs);
  EXPECT_EQ(ReadFileBytes(theirs / "BIG.DAT"), content);
}

}  // namespace
}  // namespace voluminar::test
