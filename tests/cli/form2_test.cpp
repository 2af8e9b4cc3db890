// Files in Mode 2 Form 2 sectors (a Video CD's MPEG tracks, CD-i), crafted here since no
// encoder for the MPEG a Video CD authoring tool takes is at hand: ls shows 2324 bytes a
// sector, and extract gives the raw sectors' payloads, track 2 read from its own sectors
// wherever the cue sheet puts them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_cli.h"
#include "support/image_fixtures.h"
#include "support/temp_tree.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;
using test::RunCli;

constexpr uint32_t kFirstForm2Sector = 30;
constexpr uint32_t kForm2Sectors = 3;

uint8_t Bcd(uint32_t value) { return static_cast<uint8_t>(value / 10 * 16 + value % 10); }

// What the file's sectors carry for it: different in every sector and at every offset, so a
// payload cut short or taken from the wrong place shows.
std::string Payload(uint32_t sector) {
  std::string payload(2324, '\0');
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>((i * 7 + sector * 13) & 0xFF);
  return payload;
}

// A raw Form 2 sector: sync, header (mode 2), the subheader twice (submode: Form 2, video),
// the payload, and an EDC left zero as Form 2 allows.
std::string Form2Sector(uint32_t sector) {
  std::string raw(2352, '\0');
  for (int i = 1; i <= 10; ++i) raw[static_cast<std::size_t>(i)] = static_cast<char>(0xFF);
  const uint32_t address = sector + 150;
  raw[12] = static_cast<char>(Bcd(address / 4500));
  raw[13] = static_cast<char>(Bcd(address / 75 % 60));
  raw[14] = static_cast<char>(Bcd(address % 75));
  raw[15] = 2;
  const char subheader[4] = {1, 1, 0x22, 0x0F};
  for (int copy = 0; copy < 2; ++copy) raw.replace(16 + 4 * static_cast<std::size_t>(copy), 4, subheader, 4);
  raw.replace(24, 2324, Payload(sector));
  return raw;
}

// The file's record with the XA field a Video CD's MPEG file has: attributes Form 2 and
// read permissions, signature "XA", file number 1.
std::string Form2Record(uint32_t recordedLength) {
  std::string record = test::DirectoryRecord(kFirstForm2Sector, recordedLength, false, "AVSEQ01.DAT;1");
  const char xa[14] = {0, 0, 0, 0, 0x15, 0x55, 'X', 'A', 1, 0, 0, 0, 0, 0};
  record.append(xa, sizeof xa);
  record[0] = static_cast<char>(record.size());
  return record;
}

class CliForm2Test : public ::testing::Test {
 protected:
  test::TempTree tree;
  std::string At(const std::string& relative) const { return (tree.Path() / relative).string(); }

  // Form 1 sectors holding the file system (track 1) and the file's Form 2 sectors on track 2:
  // in one .bin, or each track in a file of its own. The cue sheet says which.
  std::string MakeImage(uint32_t recordedLength, bool filePerTrack) {
    test::WriteImageWithRoot(At("blocks.iso"), {Form2Record(recordedLength)});
    std::string blocks = test::ReadFileBytes(At("blocks.iso"));
    blocks.resize(std::size_t{kFirstForm2Sector} * 2048, '\0');
    for (const char* file : {"vcd.bin", "track1.bin", "track2.bin"}) fs::remove(At(file));
    const std::string first = filePerTrack ? "track1.bin" : "vcd.bin";
    test::WriteSectors(At(first), 0, test::SectorFormat::Mode2Form1, blocks);
    std::string form2;
    for (uint32_t s = 0; s < kForm2Sectors; ++s) form2 += Form2Sector(kFirstForm2Sector + s);
    if (filePerTrack) {
      test::WriteFileBytes(At("track2.bin"), form2);
      tree.File("vcd.cue", "FILE \"track1.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                           "FILE \"track2.bin\" BINARY\n  TRACK 02 MODE2/2352\n    INDEX 01 00:00:00\n");
    } else {
      test::PatchBytes(At(first), uint64_t{kFirstForm2Sector} * 2352, form2);
      tree.File("vcd.cue", "FILE \"vcd.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                           "  TRACK 02 MODE2/2352\n    INDEX 01 " + test::MsfText(kFirstForm2Sector) + "\n");
    }
    return At("vcd.cue");
  }
};

TEST_F(CliForm2Test, FilesAre2324BytesASectorFromTheRawSectors) {
  std::string expected;
  for (uint32_t s = 0; s < kForm2Sectors; ++s) expected += Payload(kFirstForm2Sector + s);
  // Video CD authoring records the sectors times 2048, some CD-i authoring times 2324.
  struct Case {
    uint32_t recorded;
    bool filePerTrack;
  };
  for (const Case c : {Case{kForm2Sectors * 2048, false}, Case{kForm2Sectors * 2324, false},
                       Case{kForm2Sectors * 2048, true}}) {
    SCOPED_TRACE(std::to_string(c.recorded) + (c.filePerTrack ? ", a file per track" : ", one file"));
    const std::string image = MakeImage(c.recorded, c.filePerTrack);
    const test::CliResult ls = RunCli({"ls", "-l", image});
    ASSERT_EQ(ls.status, 0) << ls.err;
    EXPECT_NE(ls.out.find(" " + std::to_string(expected.size()) + " "), std::string::npos) << ls.out;

    fs::remove_all(At("out"));
    const test::CliResult extract = RunCli({"extract", image, "-C", At("out")});
    ASSERT_EQ(extract.status, 0) << extract.err;
    const std::string got = test::ReadFileBytes(At("out/AVSEQ01.DAT"));
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "other bytes than the sectors' payloads";
  }
}

}  // namespace
}  // namespace voluminar
