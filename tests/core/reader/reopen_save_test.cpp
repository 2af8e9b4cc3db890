// Saving an image that was opened, and opening what was saved: other readers find the same
// files with the same bytes as in the image the project came from.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/model/cindervale.h"
#include "support/image_fixtures.h"
#include "support/run_command.h"
#include "support/scripted_interaction.h"
#include "support/temp_tree.h"
#include "support/time_zone.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;
using test::Box;
using test::SectorFormat;

const char* const kSaveFailed = "Error occued when saving image file.";

enum class Source { Iso, RawCue, Nrg };
enum class Target { NewIso, NewCue, InPlace };

std::ostream& operator<<(std::ostream& out, Source source) {
  return out << (source == Source::Iso ? "iso" : source == Source::RawCue ? "raw cue/bin" : "nrg");
}

class ReopenSaveTest : public ::testing::Test {
 protected:
  test::TempTree temp;
  test::ScriptedInteraction interaction;
  TCindervale project{interaction};

  fs::path At(const std::string& name) const { return temp.Path() / name; }

  // The plain image other readers are asked about, and 7z's extraction of it:
  //   genisoimage [-J] -o plain.iso src
  //   7z x -tiso -owant plain.iso
  void MakePlain(bool joliet) {
    test::MakeSampleTree(At("src"));
    test::Genisoimage(joliet ? std::vector<std::string>{"-J"} : std::vector<std::string>{}, At("src"), At("plain.iso"));
    test::SevenZipExtract(At("plain.iso"), At("want"));
  }
  // The plain image in the source container; returns the file to open.
  fs::path MakeSource(Source source) {
    const std::string blocks = test::ReadFileBytes(At("plain.iso"));
    switch (source) {
      case Source::Iso: fs::copy_file(At("plain.iso"), At("disc.iso")); return At("disc.iso");
      case Source::RawCue:
        test::WriteSectors(At("disc.bin"), 0, SectorFormat::Mode1Raw, blocks);
        test::WriteFileBytes(At("disc.cue"), "FILE \"disc.bin\" BINARY\r\nTRACK 01 MODE1/2352\r\nINDEX 01 00:00:00\r\n");
        return At("disc.cue");
      case Source::Nrg:
        test::WriteSectors(At("disc.nrg"), 0, SectorFormat::Plain, std::string(150 * 2048, '\0'));
        test::WriteSectors(At("disc.nrg"), 150, SectorFormat::Plain, blocks);
        return At("disc.nrg");
    }
    return {};
  }
  // The file that holds the blocks of a saved image: the .iso, or the .bin its cue sheet names.
  fs::path SavedBlocks(const fs::path& target) {
    if (target.extension() == ".iso") return target;
    const std::string sheet = test::ReadFileBytes(target);
    const auto open = sheet.find('"'), close = sheet.find('"', open + 1);
    EXPECT_EQ(sheet.substr(close), "\" BINARY\r\nREM SESSION 01\r\n    TRACK 01 MODE1/2048\r\n        INDEX 01 00:00:00\r\n");
    return target.parent_path() / sheet.substr(open + 1, close - open - 1);
  }
  // Other readers see in the saved image what they see in the plain one.
  void ExpectSameAsPlain(const fs::path& target, bool joliet, const std::string& extractTo) {
    const fs::path blocks = SavedBlocks(target);
    EXPECT_EQ(test::XorrisoListing(blocks, joliet), test::XorrisoListing(At("plain.iso"), joliet));
    test::SevenZipExtract(blocks, At(extractTo));
    EXPECT_EQ(test::CompareFolders(At("want"), At(extractTo)), "");
  }
  // A fresh project opens the saved image with the tree of the plain one.
  void ExpectReopens(const fs::path& target, bool joliet) {
    test::ScriptedInteraction other;
    TCindervale reopened(other);
    ASSERT_TRUE(reopened.OpenImage(target.string())) << ::testing::PrintToString(other.Texts());
    EXPECT_TRUE(other.boxes.empty()) << ::testing::PrintToString(other.Texts());
    EXPECT_EQ(reopened.FHasJolietSvd, joliet);
    const test::Listing listing = test::XorrisoListing(At("plain.iso"), joliet);
    EXPECT_EQ(test::ProjectListing(reopened), listing);
    EXPECT_EQ(reopened.FTotalSize, static_cast<int64_t>(test::SumOfFileSizes(listing)));
  }
  std::vector<std::string> FilesNamed(const std::string& stem) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp.Path()))
      if (entry.path().stem().string().starts_with(stem)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::map<const TDirRec*, uint32_t> FileExtents() const {
    std::map<const TDirRec*, uint32_t> extents;
    for (const auto& node : project.Nodes())
      if (!IsDirectory(*node) && node->IsoEntry.DataLength() > 0) extents[node.get()] = node->IsoEntry.Extent();
    return extents;
  }
  std::string ErrorTexts() const { return ::testing::PrintToString(interaction.Texts()); }
};

struct SaveCase {
  const char* label;
  bool joliet;
  Source source;
  Target target;
};

class SaveOpenedImageTest : public ReopenSaveTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveOpenedImageTest, OtherReadersSeeTheSourceFiles) {
  const SaveCase& c = GetParam();
  MakePlain(c.joliet);
  const fs::path opened = MakeSource(c.source);
  ASSERT_TRUE(project.OpenImage(opened.string())) << ErrorTexts();
  const std::string nrgBefore = c.source == Source::Nrg ? test::ReadFileBytes(opened) : "";

  const fs::path target = c.target == Target::NewIso   ? At("out.iso")
                          : c.target == Target::NewCue ? At("out.cue")
                                                       : fs::path(project.FImageFile);
  ASSERT_TRUE(project.SaveImage(target.string())) << ErrorTexts();
  EXPECT_TRUE(interaction.boxes.empty()) << ErrorTexts();

  ExpectSameAsPlain(target, c.joliet, "got");
  ExpectReopens(target, c.joliet);
  // An in-place save leaves no temporary files; an opened .nrg is never written over.
  const std::string stem = target.stem().string();
  std::vector<std::string> files = FilesNamed(stem);
  if (c.source == Source::Nrg) std::erase(files, opened.filename().string());
  const std::vector<std::string> written = target.extension() == ".iso"
                                              ? std::vector<std::string>{stem + ".iso"}
                                              : std::vector<std::string>{stem + ".bin", stem + ".cue"};
  EXPECT_EQ(files, written);
  if (c.source == Source::Nrg) {
    EXPECT_TRUE(test::ReadFileBytes(opened) == nrgBefore);
  }
}

const SaveCase kSaveCases[] = {
    {"iso_as_new_iso", true, Source::Iso, Target::NewIso},
    {"iso_as_new_cue", true, Source::Iso, Target::NewCue},
    {"iso_in_place", true, Source::Iso, Target::InPlace},
    {"iso_without_joliet_in_place", false, Source::Iso, Target::InPlace},
    {"raw_cue_as_new_iso", true, Source::RawCue, Target::NewIso},
    {"raw_cue_as_new_cue", false, Source::RawCue, Target::NewCue},
    {"raw_cue_in_place", true, Source::RawCue, Target::InPlace},
    {"nrg_as_new_iso", true, Source::Nrg, Target::NewIso},
    {"nrg_as_its_cue", true, Source::Nrg, Target::InPlace},
};

INSTANTIATE_TEST_SUITE_P(Sources, SaveOpenedImageTest, ::testing::ValuesIn(kSaveCases),
                         [](const auto& tested) { return std::string(tested.param.label); });

// What the image holds beside its ISO 9660 tree stays on when it is opened, so saving it
// again with the project's settings keeps it: a UDF bridge (as 7z reads it, with the instants
// of the records made in another zone), ISO 9660 names beyond 8.3 where there is no Joliet tree.
TEST_F(ReopenSaveTest, SavedAgainKeepsTheFileSystemsAndNameLevelsOfTheImage) {
  fs::create_directories(At("src/sub"));
  const std::string longName = "a_name_of_twenty_six_chars.txt";
  test::WriteFileBytes(At("src/sub/a.txt"), "a");
  test::WriteFileBytes(At("src/" + longName), "b");
  const timespec instant[2] = {{1714968960, 0}, {1714968960, 0}};  // 2024-05-06 04:16:00 UTC
  ASSERT_EQ(::utimensat(AT_FDCWD, At("src/sub/a.txt").c_str(), instant, 0), 0);
  const struct {
    const char* label;
    std::vector<std::string> options;
    uint8_t fileSystems;
    uint8_t isoLevel;
  } cases[] = {
      {"joliet and udf", {"-J", "-udf"}, kFsIso9660 | kFsJoliet | kFsUdf, kIsoLevel1},
      {"udf alone beside iso 9660", {"-udf"}, kFsIso9660 | kFsUdf, kIsoLevel1},
      {"joliet", {"-J"}, kFsIso9660 | kFsJoliet, kIsoLevel1},
      {"iso 9660 level 2", {"-iso-level", "2"}, kFsIso9660, kIsoLevel2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove(At("in.iso"));
    fs::remove(At("out.iso"));
    {
      const test::TimeZone shanghai("Asia/Shanghai");  // records marked +08:00
      test::Genisoimage(c.options, At("src"), At("in.iso"));
    }
    test::ScriptedInteraction quiet;
    TCindervale opened(quiet);
    ASSERT_TRUE(opened.OpenImage(At("in.iso").string()));
    EXPECT_EQ(opened.FFileSystems, c.fileSystems);
    EXPECT_EQ(opened.FIsoNameLevel, c.isoLevel);
    ASSERT_TRUE(opened.SaveImage(At("out.iso").string())) << ::testing::PrintToString(quiet.Texts());
    const test::CommandResult udf = test::RunCommand({"7z", "l", "-tudf", At("out.iso").string()}, {}, {"TZ=UTC"});
    // Without Joliet the UDF names are the ISO 9660 ones.
    std::string lines = udf.out;
    std::transform(lines.begin(), lines.end(), lines.begin(), [](unsigned char letter) { return std::tolower(letter); });
    const std::size_t name = lines.find("sub/a.txt");
    const std::size_t line = lines.rfind('\n', name) + 1;
    const bool listed = udf.exitCode == 0 && name != std::string::npos && lines.compare(line, 19, "2024-05-06 04:16:00") == 0;
    EXPECT_EQ(listed, (c.fileSystems & kFsUdf) != 0) << udf.Describe();
    // Beside a Joliet tree the ISO 9660 names are made anew from the Joliet ones.
    if ((c.fileSystems & kFsJoliet) == 0) {
      EXPECT_EQ(test::XorrisoListing(At("out.iso"), false), test::XorrisoListing(At("in.iso"), false));
    }
  }
}

// A cue sheet may name a data file of another name; saving over the sheet keeps that name.
TEST_F(ReopenSaveTest, InPlaceSaveKeepsTheDataFileTheSheetNames) {
  MakePlain(true);
  test::WriteSectors(At("track data.bin"), 0, SectorFormat::Mode1Raw, test::ReadFileBytes(At("plain.iso")));
  test::WriteFileBytes(At("disc.cue"), "FILE \"track data.bin\" BINARY\r\nTRACK 01 MODE1/2352\r\nINDEX 01 00:00:00\r\n");
  ASSERT_TRUE(project.OpenImage(At("disc.cue").string())) << ErrorTexts();

  ASSERT_TRUE(project.SaveImage(At("disc.cue").string())) << ErrorTexts();
  EXPECT_EQ(SavedBlocks(At("disc.cue")), At("track data.bin"));
  ExpectSameAsPlain(At("disc.cue"), true, "got");
  ExpectReopens(At("disc.cue"), true);
  EXPECT_FALSE(fs::exists(At("disc.bin")));
}

// The opened data file was cut short when the save copies from it: the save fails, the files
// keep their extents in the source, and once the data is back a second save finds it.
class FailedSaveTest : public ReopenSaveTest, public ::testing::WithParamInterface<Source> {};

TEST_P(FailedSaveTest, RestoresTheExtentsOfTheSource) {
  MakePlain(true);
  ASSERT_TRUE(project.OpenImage(MakeSource(GetParam()).string())) << ErrorTexts();
  const std::map<const TDirRec*, uint32_t> extents = FileExtents();
  ASSERT_GT(extents.size(), 5u);

  // Cut in place: the project reads the file it opened, whatever is put at its name.
  const fs::path data = project.FDataFile;
  const std::string bytes = test::ReadFileBytes(data);
  fs::resize_file(data, 40 * 2352);
  EXPECT_FALSE(project.SaveImage(At("out.iso").string()));
  ASSERT_FALSE(interaction.boxes.empty());
  EXPECT_EQ(interaction.boxes.back(), (Box{Box::Kind::Error, kSaveFailed}));
  EXPECT_FALSE(fs::exists(At("out.iso")));
  EXPECT_EQ(FileExtents(), extents);

  test::WriteFileBytes(data, bytes);  // the same file again, not a new one at its name
  interaction.boxes.clear();
  ASSERT_TRUE(project.SaveImage(At("out.iso").string())) << ErrorTexts();
  ExpectSameAsPlain(At("out.iso"), true, "got");
}

INSTANTIATE_TEST_SUITE_P(Sources, FailedSaveTest, ::testing::Values(Source::Iso, Source::RawCue),
                         [](const auto& tested) { return tested.param == Source::Iso ? "iso" : "raw_cue"; });

// What a save copies comes from the file as it was opened. Over another file put at the
// image's name since, or over none, a save in place is refused and writes nothing; a save
// under a new name still gives the opened image's own files.
TEST_F(ReopenSaveTest, ImageReplacedOrRemovedSinceItWasOpened) {
  MakePlain(true);
  fs::create_directories(At("other"));
  test::WriteFileBytes(At("other/stranger.txt"), std::string(100000, 'x'));
  test::Genisoimage({"-J"}, At("other"), At("other.iso"));
  const std::string otherBytes = test::ReadFileBytes(At("other.iso"));
  for (const bool replaced : {true, false}) {
    SCOPED_TRACE(replaced ? "replaced" : "removed");
    fs::remove(At("disc.iso"));
    const fs::path opened = MakeSource(Source::Iso);
    test::ScriptedInteraction ui;
    TCindervale source(ui);
    ASSERT_TRUE(source.OpenImage(opened.string()));
    if (replaced) fs::copy_file(At("other.iso"), At("moved in.iso"));
    fs::rename(replaced ? At("moved in.iso") : opened, replaced ? opened : At("moved away.iso"));

    EXPECT_FALSE(source.SaveImage(opened.string()));
    ASSERT_EQ(ui.boxes.size(), 1u) << ::testing::PrintToString(ui.Texts());
    EXPECT_EQ(ui.boxes[0].kind, Box::Kind::Error);
    EXPECT_NE(ui.boxes[0].text.find("changed on disk since it was opened"), std::string::npos) << ui.boxes[0].text;
    EXPECT_EQ(FilesNamed("disc"), replaced ? std::vector<std::string>{"disc.iso"} : std::vector<std::string>{});
    if (replaced) {
      EXPECT_TRUE(test::ReadFileBytes(opened) == otherBytes);
    }

    ui.boxes.clear();
    ASSERT_TRUE(source.SaveImage(At("out.iso").string())) << ::testing::PrintToString(ui.Texts());
    EXPECT_TRUE(ui.boxes.empty()) << ::testing::PrintToString(ui.Texts());
    ExpectSameAsPlain(At("out.iso"), true, replaced ? "got replaced" : "got removed");
    fs::remove(At("moved away.iso"));
  }
}

// Part of the tree could not be read (a folder past the end of the file): a save over the
// image would lose it for good and is refused; a save under a new name says so and goes on.
TEST_F(ReopenSaveTest, TreeReadInPartIsNotSavedOverTheImage) {
  test::MakeSampleTree(At("src"));
  test::Genisoimage({}, At("src"), At("damaged.iso"));
  test::PatchBoth32(At("damaged.iso"), test::RecordOffset(At("damaged.iso"), "/PICTURES", false) + test::kRecordExtent,
                    0x00FFFFF0);
  const std::string before = test::ReadFileBytes(At("damaged.iso"));
  ASSERT_TRUE(project.OpenImage(At("damaged.iso").string()));
  ASSERT_TRUE(project.FTreeIncomplete) << ErrorTexts();
  interaction.boxes.clear();

  EXPECT_FALSE(project.SaveImage(At("damaged.iso").string()));
  ASSERT_EQ(interaction.boxes.size(), 1u) << ErrorTexts();
  EXPECT_EQ(interaction.boxes[0].kind, Box::Kind::Error);
  EXPECT_NE(interaction.boxes[0].text.find(project.FTreeProblem), std::string::npos) << ErrorTexts();
  EXPECT_TRUE(test::ReadFileBytes(At("damaged.iso")) == before);
  EXPECT_EQ(FilesNamed("damaged"), std::vector<std::string>{"damaged.iso"});

  interaction.boxes.clear();
  EXPECT_TRUE(project.SaveImage(At("kept part.iso").string())) << ErrorTexts();
  ASSERT_EQ(interaction.boxes.size(), 1u) << ErrorTexts();
  EXPECT_EQ(interaction.boxes[0].kind, Box::Kind::Warning);
  EXPECT_NE(interaction.boxes[0].text.find(project.FTreeProblem), std::string::npos) << ErrorTexts();
}

// A file whose recorded size runs past the end of the image cannot be copied: the save says so
// and leaves nothing behind.
TEST_F(ReopenSaveTest, FileRunningPastTheImageFailsTheSave) {
  MakePlain(true);
  const fs::path opened = MakeSource(Source::Iso);
  for (const bool joliet : {false, true})
    test::PatchBoth32(opened, test::RecordOffset(opened, joliet ? "/big.dat" : "/BIG.DAT", joliet) + test::kRecordDataLength,
                      50u << 20);
  ASSERT_TRUE(project.OpenImage(opened.string())) << ErrorTexts();
  EXPECT_FALSE(project.SaveImage(At("out.iso").string()));
  ASSERT_EQ(interaction.boxes.size(), 2u) << ErrorTexts();
  EXPECT_EQ(interaction.boxes[0].kind, Box::Kind::Error);
  EXPECT_EQ(interaction.boxes[1], (Box{Box::Kind::Error, kSaveFailed}));
  EXPECT_FALSE(fs::exists(At("out.iso")));
}

// The output may not grow past a file-size limit (RLIMIT_FSIZE, as on a full disk): the save
// over the opened image fails and leaves it as it was; with the limit lifted, the next save
// still finds every file's data in it.
TEST_F(ReopenSaveTest, SaveOverTheImageAtAFileSizeLimitDeathTest) {
  MakePlain(true);
  const fs::path opened = MakeSource(Source::Iso);
  ASSERT_TRUE(project.OpenImage(opened.string())) << ErrorTexts();
  const std::string before = test::ReadFileBytes(opened);

  const auto saveTwice = [&] {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit normal{};
    getrlimit(RLIMIT_FSIZE, &normal);
    rlimit low = normal;
    low.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &low);
    const bool first = project.SaveImage(opened.string());
    setrlimit(RLIMIT_FSIZE, &normal);
    const bool untouched = test::ReadFileBytes(opened) == before && FilesNamed("disc").size() == 1;
    const bool reported = !interaction.boxes.empty() && interaction.boxes.back().text == kSaveFailed;
    const bool second = project.SaveImage(opened.string());
    std::_Exit((first ? 1 : 0) | (untouched ? 0 : 2) | (reported ? 0 : 4) | (second ? 0 : 8));
  };
  EXPECT_EXIT(saveTwice(), ::testing::ExitedWithCode(0), "");

  ExpectSameAsPlain(opened, true, "got");
  ExpectReopens(opened, true);
}

}  // namespace
}  // namespace voluminar
