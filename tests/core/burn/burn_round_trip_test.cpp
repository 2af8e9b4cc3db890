// Round trips through the emulated recorder: each kind of image burned onto a CD-R with the
// verify, backed up again from the disc, and compared with what it was made from.

#include <gtest/gtest.h>

#include <functional>

#include "burn_fixture.h"

namespace voluminar::test {
namespace {

using ::testing::PrintToString;

class BurnRoundTripTest : public BurnFixture {
 protected:
  const std::string& Iso() {
    if (iso_.empty()) {
      const fs::path source = tree_.Folder("source");
      MakeSampleTree(source, true);
      XorrisoMkisofs({}, source, tree_.Path() / "made.iso");
      iso_ = ReadFileBytes(tree_.Path() / "made.iso");
    }
    return iso_;
  }

  // Burns image with the verify onto a blank CD-R and backs the disc up into `backup`.
  void BurnAndBackUp(const fs::path& image, const std::string& backup) {
    InsertBlank(MediumType::CdR);
    log_.lines.clear();
    BurnOptions options;
    options.verify = true;
    ASSERT_TRUE(Burn(image, options)) << PrintToString(interaction_.Texts()) << PrintToString(log_.lines);
    EXPECT_EQ(log_.lines.back(), (LogLine{LogKind::Information, "Verify passed"}));
    lib_->LoadEject(true);
    ASSERT_TRUE(lib_->BackupDisc((tree_.Path() / backup).string(), false)) << PrintToString(interaction_.Texts());
    EXPECT_TRUE(interaction_.AllAnswersUsed());
  }

  std::string iso_;
};

TEST_F(BurnRoundTripTest, SingleTrackImagesComeBackByteForByte) {
  const struct {
    const char* name;
    std::string file;
    std::string bytes;
    bool asks;
  } cases[] = {
      {".iso", "disc.iso", Iso(), false},
      {"raw .bin", "raw.bin", Mode1Sectors(Iso()), true},
      {"plain .bin", "plain.bin", Iso(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.asks) interaction_.Answers({Answer::Yes});
    BurnAndBackUp(Image(c.file, c.bytes), "back.iso");
    EXPECT_TRUE(ReadFileBytes(tree_.Path() / "back.iso") == Iso());
  }
}

// A raw Mode 2 image mixing Form 1 and Form 2 sectors, burned from a .bin alone and from a
// sheet, is backed up as the sectors it was.
TEST_F(BurnRoundTripTest, RawMode2SectorsComeBackAsTheyWere) {
  const std::string sectors = MixedFormSectors(60, 11);
  const struct {
    const char* name;
    std::function<fs::path()> image;
  } cases[] = {
      {".bin alone", [&] { return Image("xa.bin", sectors); }},
      {"cue sheet", [&] {
         Image("xa.bin", sectors);
         return Sheet("xa.cue", {"FILE \"xa.bin\" BINARY", "TRACK 01 MODE2/2352", "INDEX 01 00:00:00"});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path image = c.image();
    if (image.extension() == ".bin") interaction_.Answers({Answer::Yes});
    BurnAndBackUp(image, "back.cue");
    EXPECT_TRUE(ReadFileBytes(tree_.Path() / "back.bin") == sectors);
  }
}

TEST_F(BurnRoundTripTest, MixedModeCueBinComesBackTrackForTrack) {
  std::string bin = Mode1Sectors(Iso());
  const uint32_t dataSectors = static_cast<uint32_t>(Iso().size() / kUserDataSize);
  std::vector<std::string> sheet = {"FILE \"mixed.bin\" BINARY", "TRACK 01 MODE1/2352", "INDEX 01 00:00:00"};
  const uint32_t audioSectors[] = {75, 151, 33};
  for (int t = 0; t < 3; ++t) {
    sheet.push_back("TRACK " + TrackNumberText(t + 2) + " AUDIO");
    sheet.push_back("INDEX 01 " + MsfText(bin.size() / kRawSectorSize));
    bin += Pattern(audioSectors[t] * kRawSectorSize, static_cast<uint32_t>(40 + t));
  }
  Image("mixed.bin", bin);
  BurnAndBackUp(Sheet("mixed.cue", sheet), "back.cue");

  const Medium disc = Disc();
  ASSERT_EQ(disc.tracks.size(), 4u);
  const std::string back = ReadFileBytes(tree_.Path() / "back.bin");
  // The data track's user data, sector by sector, then each audio track as it stood.
  for (uint32_t i = 0; i < dataSectors; ++i)
    ASSERT_EQ(back.compare((std::size_t{disc.tracks[0].start} + i) * kRawSectorSize + 16, 2048, Iso(), i * 2048, 2048), 0)
        << "data sector " << i;
  std::size_t from = std::size_t{dataSectors} * kRawSectorSize;
  for (int t = 0; t < 3; ++t) {
    const std::size_t size = audioSectors[t] * kRawSectorSize;
    EXPECT_EQ(back.compare(std::size_t{disc.tracks[t + 1].start} * kRawSectorSize, size, bin, from, size), 0)
        << "audio track " << t + 2;
    from += size;
  }
}

}  // namespace
}  // namespace voluminar::test
