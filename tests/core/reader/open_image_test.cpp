// Opening images that other tools made, in every container the opener knows.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/model/cindervale.h"
#include "core/model/names.h"
#include "core/reader/image_sectors.h"
#include "support/image_fixtures.h"
#include "support/scripted_interaction.h"
#include "support/temp_tree.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;
using test::Box;
using test::SectorFormat;

// The tests compare these messages whole, so both texts must match what the program shows byte for
// byte, spelling included.
const char* const kUnknownFormat = "Unknown file format.";
const char* const kVideoCdWarning = "Can not edit Vedio CD, software will not save this file.";

// Builds the expected name with the program's own conversion, so a test can compare JolietName as
// raw bytes. A Joliet name takes two bytes a character: "README.TXT;1" has 12 characters and makes
// 24 bytes.
std::string JolietText(const std::string& text) {
  TDynaArray name;
  TextToJolietName(TextCodec(), text, name);
  return name;
}

// FNodes in the order of the import: a folder's entries together, each folder's entries
// before those of its first subfolder, depth first.
std::vector<const TDirRec*> ImportOrder(const TCindervale& project) {
  // The root goes in by hand because visit adds the entries of a folder but not the folder itself.
  std::vector<const TDirRec*> order = {project.Root()};
  // A std::function and not an auto lambda, because the body calls visit by name.
  const std::function<void(const TDirRec*)> visit = [&](const TDirRec* folder) {
    // Two passes over the same siblings: the first lists all of them, the second goes down. With
    // folder A holding x and a file B after it, this gives root, A, B, x; a single pass would put
    // x in front of B.
    for (const TDirRec* c = folder->FirstChild; c; c = c->NextSibling) order.push_back(c);
    for (const TDirRec* c = folder->FirstChild; c; c = c->NextSibling)
      if (IsDirectory(*c)) visit(c);
  };
  visit(project.Root());
  return order;
}

// Each test gets its own temporary folder, a scripted user and an empty project. The script gives
// the answers to the track question and records the boxes and questions, so a test can check what
// was shown as well as what was read.
class OpenImageTest : public ::testing::Test {
 protected:
  test::TempTree temp;
  test::ScriptedInteraction interaction;
  // Constructed from interaction, so it has to be declared after it; members are also destroyed in
  // reverse, which lets the project go first.
  TCindervale project{interaction};

  // Starts every test from a data project with no more than its root node. The audio test counts
  // on this when it expects one node after an open that reads no tree.
  void SetUp() override { ASSERT_TRUE(project.NewProject(kKindData)); }

  fs::path At(const std::string& name) const { return temp.Path() / name; }
  std::string Path(const std::string& name) const { return At(name).string(); }

  // A small image of the sample tree: genisoimage -J (or without -J) -o NAME src
  fs::path SampleImage(const std::string& name, const std::vector<std::string>& options = {"-J"}) {
    // The tree is made on the first call in a test only; later images in the same test are built
    // from the same files.
    if (!fs::exists(At("src"))) test::MakeSampleTree(At("src"));
    test::Genisoimage(options, At("src"), At(name));
    return At(name);
  }
  // Every line, the last one included, ends in CR LF. Indentation is up to the caller: some sheets
  // here indent TRACK and INDEX and others don't.
  void WriteCue(const std::string& name, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    test::WriteFileBytes(At(name), text);
  }
  std::vector<Box> Warnings() const {
    std::vector<Box> found;
    std::copy_if(interaction.boxes.begin(), interaction.boxes.end(), std::back_inserter(found),
                 [](const Box& box) { return box.kind == Box::Kind::Warning; });
    return found;
  }
};

// ---------------------------------------------------------------------------------------------
// Images of other tools, wrapped in each container: the tree, sizes and bytes are those that
// xorriso sees in the plain image.

enum class SourceTree { Sample, SampleAscii, Deep, Wide };
// How the blocks are wrapped and which file is then opened. A new value needs a case in FactsOf
// and one in Wrap; the two must agree on file names, sector size and offsets.
enum class Container { Iso, IsoRaw, CueMode1Raw, CueMode2Raw, CueMode2_2336, BinBesideCue2048, BinAlone, Nrg, NrgRaw, Img, ImgMode2Raw };

// One row of the table below: which tool makes the plain image, from which tree and with which
// options, and what it is wrapped in.
struct DataCase {
  // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
  // underscores, as GoogleTest asks of parameter names.
  const char* label;
  bool xorriso;  // else genisoimage
  std::vector<std::string> options;
  SourceTree source;
  Container container;
  // Also picks the tree that xorriso lists and extracts, so both sides of the comparison read the
  // same names.
  bool joliet;  // the tree read is the Joliet one
};

// What the project must report after the open. Block n of the image lies at (n + trackOffset) *
// sectorSize + userDataOffset. For NrgRaw, block 16 is at (16 + 150) * 2352 + 16 = 390,448.
struct ContainerFacts {
  const char* file;  // what is opened
  uint8_t sourceFormat;
  SectorGeometry geometry;
  // Names a cue sheet even where Wrap writes none, as for a lone .bin, an .nrg or an .img. The
  // file that is really read is dataFile.
  const char* imageFile;  // FImageFile after opening
  const char* dataFile;
};

// The user data offset follows from the sector layout: 16 is 12 bytes of sync and 4 of header, 24
// adds the 8 bytes of a Mode 2 subheader, and the 2336-byte sector has the subheader alone, hence
// 8.
ContainerFacts FactsOf(Container container) {
  switch (container) {
    case Container::Iso: return {"disc.iso", kSourceIso, {2048, 2048, 0, 0}, "disc.iso", "disc.iso"};
    case Container::IsoRaw: return {"disc.iso", kSourceIso, {2352, 2048, 16, 0}, "disc.iso", "disc.iso"};
    case Container::CueMode1Raw: return {"disc.cue", kSourceCue, {2352, 2048, 16, 0}, "disc.cue", "disc.bin"};
    case Container::CueMode2Raw: return {"disc.cue", kSourceCue, {2352, 2048, 24, 0}, "disc.cue", "disc.bin"};
    case Container::CueMode2_2336: return {"disc.cue", kSourceCue, {2336, 2048, 8, 0}, "disc.cue", "disc.bin"};
    case Container::BinBesideCue2048: return {"disc.bin", kSourceCue, {2048, 2048, 0, 0}, "disc.cue", "disc.bin"};
    case Container::BinAlone: return {"disc.bin", kSourceCue, {2352, 2048, 16, 0}, "disc.cue", "disc.bin"};
    case Container::Nrg: return {"disc.nrg", kSourceNrg, {2048, 2048, 0, 150}, "disc.cue", "disc.nrg"};
    case Container::NrgRaw: return {"disc.nrg", kSourceNrg, {2352, 2048, 16, 150}, "disc.cue", "disc.nrg"};
    case Container::Img: return {"disc.img", kSourceOther, {2048, 2048, 0, 0}, "disc.cue", "disc.img"};
    case Container::ImgMode2Raw: return {"disc.img", kSourceOther, {2352, 2048, 24, 0}, "disc.cue", "disc.img"};
  }
  // Each enumerator returns above. This is for a value outside the enum, where running off the end
  // of the function would be undefined. Leaving out a default case lets the compiler warn about a
  // forgotten enumerator.
  return {};
}

// GoogleTest prints the parameter of a failing test through this operator; without it the struct
// would come out as a dump of its bytes.
std::ostream& operator<<(std::ostream& out, const DataCase& c) { return out << c.label; }

// Runs one test body for every row of kDataCases. The plain image is kept beside its wrapped copy,
// since xorriso is asked about the plain one and the project opens the other.
class DataImageTest : public OpenImageTest, public ::testing::WithParamInterface<DataCase> {
 protected:
  // Wraps the plain image as the container the case names.
  void Wrap(const fs::path& plain, Container container) {
    const std::string blocks = test::ReadFileBytes(plain);
    // The sheets differ in the mode alone. INDEX 01 at 00:00:00 puts block 0 of the image in
    // sector 0 of disc.bin, so the track offset expected for them is 0.
    const auto cue = [&](const char* mode) { WriteCue("disc.cue", {"FILE \"disc.bin\" BINARY", "  TRACK 01 " + std::string(mode), "    INDEX 01 00:00:00"}); };
    switch (container) {
      case Container::Iso: fs::copy_file(plain, At("disc.iso")); break;
      case Container::IsoRaw: test::WriteSectors(At("disc.iso"), 0, SectorFormat::Mode1Raw, blocks); break;
      case Container::CueMode1Raw:
        test::WriteSectors(At("disc.bin"), 0, SectorFormat::Mode1Raw, blocks);
        cue("MODE1/2352");
        break;
      case Container::CueMode2Raw:
        test::WriteSectors(At("disc.bin"), 0, SectorFormat::Mode2Form1, blocks);
        cue("MODE2/2352");
        break;
      case Container::CueMode2_2336:
        test::WriteSectors(At("disc.bin"), 0, SectorFormat::Mode2Headerless, blocks);
        cue("MODE2/2336");
        break;
      case Container::BinBesideCue2048:
        test::WriteSectors(At("disc.bin"), 0, SectorFormat::Plain, blocks);
        cue("MODE1/2048");
        break;
      // No sheet is written here, so the sector size and mode have to come from the data itself.
      case Container::BinAlone: test::WriteSectors(At("disc.bin"), 0, SectorFormat::Mode1Raw, blocks); break;
      // Only the sectors of an .nrg are read: 150 of them stand in front of block 0.
      case Container::Nrg:
        // The padding and the image go into the same file in two calls, the second starting at
        // sector 150. In plain sectors that is byte 150 * 2048 = 307,200.
        test::WriteSectors(At("disc.nrg"), 0, SectorFormat::Plain, std::string(150 * 2048, '\0'));
        test::WriteSectors(At("disc.nrg"), 150, SectorFormat::Plain, blocks);
        break;
      case Container::NrgRaw:
        // The padding takes the raw layout too, so that sector 150 starts at byte 150 * 2352 =
        // 352,800 and the whole file has one sector size.
        test::WriteSectors(At("disc.nrg"), 0, SectorFormat::Mode1Raw, std::string(150 * 2048, '\0'));
        test::WriteSectors(At("disc.nrg"), 150, SectorFormat::Mode1Raw, blocks);
        break;
      case Container::Img: fs::copy_file(plain, At("disc.img")); break;
      case Container::ImgMode2Raw: test::WriteSectors(At("disc.img"), 0, SectorFormat::Mode2Form1, blocks); break;
    }
  }
};

// Makes plain.iso with another tool, wraps it, opens the wrapped file and compares the project
// with what xorriso reads from plain.iso. The expected tree and bytes therefore never come from
// the reader under test.
TEST_P(DataImageTest, TreeAndBytesAreWhatXorrisoSees) {
  const DataCase& c = GetParam();
  switch (c.source) {
    case SourceTree::Sample: test::MakeSampleTree(At("src")); break;
    case SourceTree::SampleAscii: test::MakeSampleTree(At("src"), true); break;
    case SourceTree::Deep: test::MakeDeepTree(At("src"), 10); break;
    case SourceTree::Wide: test::MakeWideTree(At("src"), 300); break;
  }
  if (c.xorriso) test::XorrisoMkisofs(c.options, At("src"), At("plain.iso"));
  else test::Genisoimage(c.options, At("src"), At("plain.iso"));
  Wrap(At("plain.iso"), c.container);
  const ContainerFacts facts = FactsOf(c.container);

  // An assertion, because all that follows looks at the state a successful open leaves. The box
  // texts are printed on failure, as they hold the reason for the refusal.
  ASSERT_TRUE(project.OpenImage(Path(facts.file))) << ::testing::PrintToString(interaction.Texts());
  // Opening must be silent as well as successful: a warning or a question about the track fails
  // the case too.
  EXPECT_TRUE(interaction.boxes.empty()) << ::testing::PrintToString(interaction.Texts());
  EXPECT_TRUE(interaction.trackQuestions.empty());

  EXPECT_EQ(project.FSourceFormat, facts.sourceFormat);
  EXPECT_EQ(project.FSectorSize, facts.geometry.sectorSize);
  EXPECT_EQ(project.FUserDataSize, facts.geometry.userDataSize);
  EXPECT_EQ(project.FUserDataOffset, facts.geometry.userDataOffset);
  EXPECT_EQ(project.FTrackOffset, facts.geometry.trackOffset);
  // Zero for the .nrg cases as well: the 150 sectors in front of the image count in FTrackOffset,
  // not in the session start.
  EXPECT_EQ(project.FSessionStart, 0);
  EXPECT_EQ(project.FImageFile, Path(facts.imageFile));
  EXPECT_EQ(project.FDataFile, Path(facts.dataFile));
  EXPECT_EQ(project.FKind, kKindData);
  EXPECT_TRUE(project.FCanSave);

  EXPECT_EQ(project.FHasJolietSvd, c.joliet);
  // The ISO 9660 bit is expected in both cases: an image whose Joliet tree was read still has its
  // ISO tree, so Joliet is added to the set and doesn't replace it.
  EXPECT_EQ(project.FFileSystems, c.joliet ? kFsIso9660 | kFsJoliet : kFsIso9660);
  const test::Listing seen = test::XorrisoListing(At("plain.iso"), c.joliet);
  EXPECT_EQ(test::ProjectListing(project), seen);
  EXPECT_EQ(project.FTotalSize, static_cast<int64_t>(test::SumOfFileSizes(seen)));

  const std::vector<const TDirRec*> order = ImportOrder(project);
  // The form of std::equal with both ends compares the lengths too, so a node missing from the
  // tree or left over in FNodes fails. Nodes are compared by address, not by name.
  EXPECT_TRUE(std::equal(order.begin(), order.end(), project.Nodes().begin(), project.Nodes().end(),
                         [](const TDirRec* a, const auto& b) { return a == b.get(); }))
      << "FNodes is not in import order";

  test::XorrisoExtract(At("plain.iso"), c.joliet, At("extracted"));
  for (const auto& [path, entry] : seen) {
    // A folder has no bytes to compare; the listing above has already checked that it is there.
    if (entry.folder) continue;
    const TDirRec* node = test::FindNode(project, path);
    ASSERT_NE(node, nullptr) << path;
    // The leading slash is cut off because joining a path with an absolute one would drop the
    // "extracted" part. The comparison sits inside EXPECT_TRUE so that a failure doesn't print two
    // whole files.
    EXPECT_TRUE(test::FileFromImage(project, *node) == test::ReadFileBytes(At("extracted") / path.substr(1)))
        << path << ": other bytes than xorriso extracts";
  }
}

// The last field must be true exactly for the rows whose options hold -J. The first rows vary the
// options and the tree in a plain .iso, the later ones mostly keep one image and vary the
// container.
const DataCase kDataCases[] = {
    {"genisoimage", false, {}, SourceTree::Sample, Container::Iso, false},
    {"genisoimage_omit_version", false, {"-N"}, SourceTree::Sample, Container::Iso, false},
    {"genisoimage_joliet", false, {"-J"}, SourceTree::Sample, Container::Iso, true},
    {"genisoimage_level2", false, {"-iso-level", "2"}, SourceTree::Sample, Container::Iso, false},
    {"genisoimage_level3_joliet", false, {"-iso-level", "3", "-J"}, SourceTree::Sample, Container::Iso, true},
    // Level 4 takes no iconv charset, and xorriso shows its 8-bit names changed: ASCII only.
    {"genisoimage_level4", false, {"-iso-level", "4", "-input-charset", "iso8859-1"}, SourceTree::SampleAscii,
     Container::Iso, false},
    // Level 4 puts its enhanced descriptor (version 2) in front of the Joliet one; the search
    // goes on past it to the Joliet tree.
    {"genisoimage_level4_joliet", false, {"-iso-level", "4", "-J", "-input-charset", "iso8859-1"},
     SourceTree::SampleAscii, Container::Iso, true},
    {"genisoimage_deep", false, {"-J", "-D"}, SourceTree::Deep, Container::Iso, true},
    {"genisoimage_deep_iso", false, {"-D"}, SourceTree::Deep, Container::Iso, false},
    {"genisoimage_wide_joliet", false, {"-J"}, SourceTree::Wide, Container::Iso, true},
    {"genisoimage_wide_iso", false, {}, SourceTree::Wide, Container::Iso, false},
    // Without Rock Ridge, which xorriso writes unless told not to (its trees: rock_ridge_import_test).
    {"xorriso", true, {"--norock"}, SourceTree::Sample, Container::Iso, false},
    {"xorriso_joliet", true, {"--norock", "-J"}, SourceTree::Sample, Container::Iso, true},
    {"cue_mode1_2352", false, {"-J"}, SourceTree::Sample, Container::CueMode1Raw, true},
    {"cue_mode2_2352", false, {"-J"}, SourceTree::Sample, Container::CueMode2Raw, true},
    {"cue_mode2_2336", false, {"-J"}, SourceTree::Sample, Container::CueMode2_2336, true},
    {"cue_mode1_2352_wide", false, {}, SourceTree::Wide, Container::CueMode1Raw, false},
    {"bin_beside_cue", false, {"-J"}, SourceTree::Sample, Container::BinBesideCue2048, true},
    {"bin_alone_raw", false, {"-J"}, SourceTree::Sample, Container::BinAlone, true},
    {"nrg", false, {"-J"}, SourceTree::Sample, Container::Nrg, true},
    {"nrg_raw", false, {"-J"}, SourceTree::Sample, Container::NrgRaw, true},
    {"img", false, {}, SourceTree::Sample, Container::Img, false},
    // Raw sectors are told by their sync pattern whatever the name says.
    {"iso_of_raw_sectors", false, {"-J"}, SourceTree::Sample, Container::IsoRaw, true},
    {"img_mode2_raw", false, {"-J"}, SourceTree::Sample, Container::ImgMode2Raw, true},
};

// The label ends the test's name, as in
// OtherTools/DataImageTest.TreeAndBytesAreWhatXorrisoSees/nrg_raw, so a single row can be run with
// a filter.
INSTANTIATE_TEST_SUITE_P(OtherTools, DataImageTest, ::testing::ValuesIn(kDataCases),
                         [](const auto& tested) { return std::string(tested.param.label); });

// ---------------------------------------------------------------------------------------------
// Both halves of every node come from the one tree that was read.

TEST_F(OpenImageTest, IsoTreeGivesBothNamesWithTheirVersion) {
  // The empty option list replaces the default -J, so the image has no Joliet tree and the Joliet
  // half of each node has to be made from the ISO one.
  ASSERT_TRUE(project.OpenImage(SampleImage("plain.iso", {}).string()));
  ASSERT_FALSE(project.FHasJolietSvd);
  // The root's name is a single character, which makes two bytes in the Joliet half even though
  // the tree read is the ISO one.
  EXPECT_EQ(project.Root()->JolietEntry.NameLen, 2);

  const TDirRec* readme = test::FindNode(project, "/README.TXT");
  ASSERT_NE(readme, nullptr);
  EXPECT_EQ(readme->IsoName, "README.TXT;1");
  // The Joliet half keeps the version, because it is converted from the ISO name as it stands in
  // the image.
  EXPECT_EQ(readme->JolietName, JolietText("README.TXT;1"));
  EXPECT_EQ(readme->IsoEntry.NameLen, 12);
  EXPECT_EQ(readme->JolietEntry.NameLen, 24);
  EXPECT_EQ(readme->JolietEntry.Extent(), readme->IsoEntry.Extent());
  EXPECT_EQ(readme->JolietEntry.DataLength(), 100u);
  // Levels count from 1 at the root, so an entry directly in the root is at 2.
  EXPECT_EQ(readme->Level, 2);
  EXPECT_EQ(readme->Parent, project.Root());
  EXPECT_EQ(readme->Origin, 0);
  EXPECT_TRUE(readme->SourcePath.empty());

  // A name that had ";1" of its own: genisoimage makes it NOTES_1. and adds the version.
  const TDirRec* notes = test::FindNode(project, "/NOTES_1");
  ASSERT_NE(notes, nullptr);
  // The lookup path leaves out the version and the dot before it, while the node keeps both.
  EXPECT_EQ(notes->IsoName, "NOTES_1.;1");
}

// The reverse of the test above: the Joliet name is the one read and the ISO half is derived from
// it.
TEST_F(OpenImageTest, JolietTreeGivesUpperCaseIsoNamesWithoutVersion) {
  ASSERT_TRUE(project.OpenImage(SampleImage("joliet.iso").string()));
  ASSERT_TRUE(project.FHasJolietSvd);

  const TDirRec* odd = test::FindNode(project, "/odd size.bin");
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->JolietName, JolietText("odd size.bin"));
  // Only the case changes: the space stays, though strict ISO 9660 names have none, and no ";1" is
  // added. The name keeps its 12 characters, so the lengths are 12 and 24 bytes.
  EXPECT_EQ(odd->IsoName, "ODD SIZE.BIN");
  EXPECT_EQ(odd->IsoEntry.NameLen, 12);
  EXPECT_EQ(odd->JolietEntry.NameLen, 24);
  // One byte more than a 2048-byte block, so the length must come from the record and not from a
  // count of blocks.
  EXPECT_EQ(odd->IsoEntry.DataLength(), 2049u);

  const TDirRec* deep = test::FindNode(project, "/Docs/Sub Folder/deep.txt");
  ASSERT_NE(deep, nullptr);
  // Root is 1, Docs 2, Sub Folder 3 and the file 4.
  EXPECT_EQ(deep->Level, 4);
  EXPECT_EQ(deep->Parent, test::FindNode(project, "/Docs/Sub Folder"));
}

// genisoimage writes escape "%/E" (UCS-2 level 3); levels 1 and 2 end in "@" and "C".
TEST_F(OpenImageTest, EveryJolietLevelGivesTheJolietTree) {
  const fs::path image = SampleImage("joliet.iso");
  // Descriptors start at sector 16 with the primary one, and this image has the Joliet one right
  // behind it, at byte 34,816. The escape sequence begins 88 bytes into it.
  const uint64_t svd = 17 * 2048;
  // Makes sure the descriptor is where the patch expects it; otherwise the loop would change some
  // other byte and prove nothing.
  ASSERT_EQ(test::ReadFileBytes(image).substr(svd + 88, 3), "%/E");
  for (const char level : {'@', 'C', 'E'}) {
    SCOPED_TRACE(level);
    // Changes only the third character of the escape, at byte 34,906. The rest of the image, the
    // tree included, stays the same for all three levels.
    test::PatchBytes(image, svd + 90, std::string(1, level));
    ASSERT_TRUE(project.OpenImage(image.string()));
    EXPECT_TRUE(project.FHasJolietSvd);
    EXPECT_EQ(project.FFileSystems, kFsIso9660 | kFsJoliet);
    EXPECT_NE(test::FindNode(project, "/Docs/Sub Folder/deep.txt"), nullptr);
  }
}

// An image without a sheet names its track by what its first sector is.
TEST_F(OpenImageTest, ImageWithoutASheetTellsItsModeByItsFirstSector) {
  const std::string blocks = test::ReadFileBytes(SampleImage("plain.iso"));
  // The extensions are mixed with the formats on purpose: .iso appears with Mode 1 and Mode 2,
  // .img with plain and Mode 2, so the name can't be what gives the mode.
  const struct {
    const char* name;
    SectorFormat format;
    uint8_t mode;
  } cases[] = {{"mode1.iso", SectorFormat::Mode1Raw, kModeMode1_2352}, {"mode2.iso", SectorFormat::Mode2Form1, kModeMode2_2352},
               {"plain.img", SectorFormat::Plain, kModeMode1_2048}, {"mode2.img", SectorFormat::Mode2Form1, kModeMode2_2352},
               {"mode2.bin", SectorFormat::Mode2Form1, kModeMode2_2352}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteSectors(At(c.name), 0, c.format, blocks);
    ASSERT_TRUE(project.OpenImage(Path(c.name))) << ::testing::PrintToString(interaction.Texts());
    ASSERT_FALSE(project.FTracks.empty());
    EXPECT_EQ(project.FTracks[0]->Mode, c.mode);
    // xorriso is asked about plain.iso, the source of the blocks in every case, and for whichever
    // tree the project says it read.
    EXPECT_EQ(test::ProjectListing(project), test::XorrisoListing(At("plain.iso"), project.FHasJolietSvd));
  }
}

// The open must fail with one error box that names the file, so the user can tell which path was
// wrong.
TEST_F(OpenImageTest, MissingFileIsReportedWithItsReason) {
  EXPECT_FALSE(project.OpenImage(Path("gone.iso")));
  ASSERT_EQ(interaction.boxes.size(), 1u);
  EXPECT_EQ(interaction.boxes[0].kind, Box::Kind::Error);
  EXPECT_NE(interaction.boxes[0].text.find("gone.iso"), std::string::npos) << interaction.boxes[0].text;
}

// Only a regular file opens as an image: a pipe nobody writes to must not stall the open, and
// a device is no image however much it reads.
TEST_F(OpenImageTest, WhatIsNotARegularFileIsRefusedAtOnce) {
  ASSERT_EQ(::mkfifo(Path("pipe.iso").c_str(), 0600), 0);
  fs::create_directory(At("folder.iso"));
  const struct {
    // A std::string, because Path returns a temporary: a const char* taken from it would dangle
    // once the array is built.
    std::string path;
    const char* reason;
  } cases[] = {{Path("pipe.iso"), "is a pipe, not a regular file"},
               {"/dev/zero", "is a device, not a regular file"},
               {Path("folder.iso"), "Is a directory"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The project and its script serve all the cases, so the boxes of the case before have to go
    // or the count below would be wrong.
    interaction.boxes.clear();
    EXPECT_FALSE(project.OpenImage(c.path));
    ASSERT_EQ(interaction.boxes.size(), 1u);
    EXPECT_EQ(interaction.boxes[0].kind, Box::Kind::Error);
    EXPECT_NE(interaction.boxes[0].text.find(c.path), std::string::npos) << interaction.boxes[0].text;
    EXPECT_NE(interaction.boxes[0].text.find(c.reason), std::string::npos) << interaction.boxes[0].text;
    // A refused open must not leave a file behind as the opened one.
    EXPECT_EQ(project.OpenedFile(), nullptr);
  }
}

// ---------------------------------------------------------------------------------------------
// Containers: which cue sheet is read and which name a save would write.

TEST_F(OpenImageTest, ImgBesideACueSheetTakesAFreeCueName) {
  fs::copy_file(SampleImage("plain.iso", {}), At("x.img"));
  // Not a cue sheet the opener would accept: it must not be read.
  test::WriteFileBytes(At("x.cue"), "not a cue sheet");

  ASSERT_TRUE(project.OpenImage(Path("x.img")));
  // x.cue is taken, so the name gets a number: a later save under FImageFile can't write over a
  // sheet that belongs to something else.
  EXPECT_EQ(project.FImageFile, Path("x1.cue"));
  EXPECT_EQ(project.FDataFile, Path("x.img"));
  EXPECT_EQ(project.FSourceFormat, kSourceOther);
  // No box also shows that x.cue wasn't parsed, since its text is no cue sheet.
  EXPECT_TRUE(interaction.boxes.empty());

  // An empty file is enough to take the name; what counts is that it exists, not what it holds.
  // The next free name is then x2.cue.
  test::WriteFileBytes(At("x1.cue"), "");
  ASSERT_TRUE(project.OpenImage(Path("x.img")));
  EXPECT_EQ(project.FImageFile, Path("x2.cue"));
}

TEST_F(OpenImageTest, BinReadsTheCueSheetBesideIt) {
  // The sheet calls the track MODE1/2048 although the .bin holds raw sectors: the sheet wins,
  // so no descriptor is found where it says blocks are.
  test::WriteSectors(At("x.bin"), 0, SectorFormat::Mode1Raw, test::ReadFileBytes(SampleImage("plain.iso")));
  // By this sheet the first descriptor would be at byte 16 * 2048 = 32,768. In the raw file it is
  // at 16 * 2352 + 16 = 37,648.
  WriteCue("x.cue", {"FILE \"x.bin\" BINARY", "TRACK 01 MODE1/2048", "INDEX 01 00:00:00"});
  EXPECT_FALSE(project.OpenImage(Path("x.bin")));
  // The image name and the track stay set after the failed open, which shows that the sheet was
  // read and that the failure came later, at the search for a descriptor.
  EXPECT_EQ(project.FImageFile, Path("x.cue"));
  EXPECT_EQ(interaction.Texts(), std::vector<std::string>{kUnknownFormat});
  ASSERT_EQ(project.FTracks.size(), 1u);
  EXPECT_EQ(project.FTracks[0]->Mode, kModeMode1_2048);
}

// The .bin is the image: a sheet beside it that cannot be used is left aside with a warning
// saying why, and the .bin opens as it does without one.
TEST_F(OpenImageTest, BinBesideASheetThatCannotBeUsedOpensAlone) {
  test::WriteSectors(At("x.bin"), 0, SectorFormat::Mode1Raw, test::ReadFileBytes(SampleImage("plain.iso")));
  // Three ways a sheet can fail: a data file type that isn't supported, a data file that doesn't
  // exist, and a time out of range, as frames run from 0 to 74.
  const struct {
    std::vector<std::string> sheet;
    std::string why;
  } cases[] = {
      {{"FILE \"x.bin\" MOTOROLA", "TRACK 01 MODE1/2352", "INDEX 01 00:00:00"}, "MOTOROLA data files"},
      {{"FILE \"elsewhere.bin\" BINARY", "TRACK 01 MODE1/2352", "INDEX 01 00:00:00"}, "elsewhere.bin' not exists."},
      {{"FILE \"x.bin\" BINARY", "TRACK 01 MODE1/2352", "INDEX 01 00:02:75"}, "line 3: \"INDEX 01 00:02:75\": frames must be below 75"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    interaction.boxes.clear();
    WriteCue("x.cue", c.sheet);
    ASSERT_TRUE(project.OpenImage(Path("x.bin"))) << ::testing::PrintToString(interaction.Texts());
    ASSERT_EQ(interaction.boxes.size(), 1u) << ::testing::PrintToString(interaction.Texts());
    EXPECT_EQ(interaction.boxes[0].kind, Box::Kind::Warning);
    EXPECT_NE(interaction.boxes[0].text.find(Path("x.cue")), std::string::npos) << interaction.boxes[0].text;
    EXPECT_NE(interaction.boxes[0].text.find(c.why), std::string::npos) << interaction.boxes[0].text;
    // The unusable sheet still holds the name x.cue, so a save would go to the next free one and
    // leave it alone.
    EXPECT_EQ(project.FImageFile, Path("x1.cue"));
    ASSERT_EQ(project.FTracks.size(), 1u);
    EXPECT_EQ(project.FTracks[0]->Mode, kModeMode1_2352);
    EXPECT_EQ(test::ProjectListing(project), test::XorrisoListing(At("plain.iso"), project.FHasJolietSvd));
  }
}

// The same bad sheet as in the last case above, but here the sheet itself is what is opened. There
// is no falling back to the .bin: the open ends with the parser's reason.
TEST_F(OpenImageTest, RefusedCueSheetEndsTheOpen) {
  test::WriteSectors(At("x.bin"), 0, SectorFormat::Mode1Raw, test::ReadFileBytes(SampleImage("plain.iso")));
  WriteCue("x.cue", {"FILE \"x.bin\" BINARY", "TRACK 01 MODE1/2352", "INDEX 01 00:02:75"});
  EXPECT_FALSE(project.OpenImage(Path("x.cue")));
  EXPECT_EQ(interaction.Texts(),
            std::vector<std::string>{"Operation aborted\rline 3: \"INDEX 01 00:02:75\": frames must be below 75"});
}

// ---------------------------------------------------------------------------------------------
// Several tracks: the track choice, audio first, Video CD.

class TrackChoiceTest : public OpenImageTest {
 protected:
  // (10 * 60 + 20) * 75 + 30 = 46,530, at 75 sectors a second. The index counts from the start of
  // disc.bin, without the 150 sectors that lie before it on a disc.
  static constexpr uint64_t kSecondTrack = 46530;  // 10:20:30

  // disc.bin: track 1 holds image A (volume FIRST) from sector 0; track 2 image B (volume
  // SECOND) from sector 46,530, its blocks numbered from there as a second session's are:
  //   genisoimage -V FIRST -J -o a.iso src
  //   genisoimage -V SECOND -J -C 0,46530 -o b.iso src2
  void SetUp() override {
    // The base class makes the empty project, so its SetUp has to run first.
    OpenImageTest::SetUp();
    test::MakeSampleTree(At("src"));
    fs::create_directories(At("src2/only in b"));
    test::WriteFileBytes(At("src2/second.txt"), "");
    test::WriteFileBytes(At("src2/only in b/b.txt"), "track two");
    test::Genisoimage({"-V", "FIRST", "-J"}, At("src"), At("a.iso"));
    test::Genisoimage({"-V", "SECOND", "-J", "-C", "0," + std::to_string(kSecondTrack)}, At("src2"), At("b.iso"));
    test::WriteSectors(At("disc.bin"), 0, SectorFormat::Mode1Raw, test::ReadFileBytes(At("a.iso")));
    test::WriteSectors(At("disc.bin"), kSecondTrack, SectorFormat::Mode1Raw, test::ReadFileBytes(At("b.iso")));
    WriteCue("disc.cue", {"FILE \"disc.bin\" BINARY", "REM SESSION 01", "TRACK 01 MODE1/2352", "INDEX 01 00:00:00",
                          "TRACK 02 MODE1/2352", "INDEX 01 " + test::MsfText(kSecondTrack)});
  }
  std::string VolumeId() const {
    // The volume identifier starts at byte 40 of the primary descriptor and is padded with spaces.
    // Six characters are enough to tell the images apart: "SECOND" fills them, "FIRST " keeps one
    // space.
    return std::string(reinterpret_cast<const char*>(project.FPvd.data() + 40), 6);
  }
};

TEST_F(TrackChoiceTest, SecondTrackGivesItsDescriptorsAndItsTree) {
  // The answer is the track's index from 0, not the row in the list: the session heading takes row
  // 0, so track 1 stands in row 2.
  interaction.trackAnswers = {1};
  ASSERT_TRUE(project.OpenImage(Path("disc.cue"))) << ::testing::PrintToString(interaction.Texts());
  EXPECT_TRUE(interaction.boxes.empty()) << ::testing::PrintToString(interaction.Texts());

  ASSERT_EQ(interaction.trackQuestions.size(), 1u);
  const std::vector<TrackChoice>& offered = interaction.trackQuestions[0];
  ASSERT_EQ(offered.size(), 3u);
  EXPECT_EQ(offered[0].text, "Session 01");
  // A heading belongs to no track, hence -1, and can't be chosen.
  EXPECT_EQ(offered[0].track, -1);
  EXPECT_FALSE(offered[0].selectable);
  EXPECT_EQ(offered[1].text, "Track 01    00:00:00    MODE1");
  EXPECT_EQ(offered[1].track, 0);
  EXPECT_TRUE(offered[1].selectable);
  EXPECT_EQ(offered[2].text, "Track 02    10:20:30    MODE1");
  EXPECT_EQ(offered[2].track, 1);

  // Image B numbers its blocks from 46,530, so the session start is set.
  // TrackWrittenOnItsOwnCountsFromItsStart shows the other case, with the start in FTrackOffset.
  EXPECT_EQ(project.FSessionStart, 46530);
  EXPECT_EQ(VolumeId(), "SECOND");
  // B's blocks carry absolute numbers: its directories are found at FTrackOffset + block.
  const test::Listing expected = {{"/only in b", {true, 0}}, {"/only in b/b.txt", {false, 9}}, {"/second.txt", {false, 0}}};
  EXPECT_EQ(test::ProjectListing(project), expected);
  EXPECT_EQ(test::FileFromImage(project, *test::FindNode(project, "/only in b/b.txt")), "track two");
}

// The tree comes from the second track; a saved image holds it alone. Over the disc that
// would lose the first track for good, so it is refused; a new image says it leaves it out.
TEST_F(TrackChoiceTest, SavingOverTheDiscWouldLoseTheOtherTrack) {
  interaction.trackAnswers = {1};
  ASSERT_TRUE(project.OpenImage(Path("disc.cue")));
  // Kept to prove that the refused save didn't touch the disc: the check has to come before the
  // first write.
  const std::string bin = test::ReadFileBytes(At("disc.bin"));
  const std::string left = "track 1 (mode 1 data)";

  EXPECT_FALSE(project.SaveImage(Path("disc.cue")));
  ASSERT_EQ(interaction.boxes.size(), 1u);
  EXPECT_EQ(interaction.boxes[0].kind, Box::Kind::Error);
  EXPECT_NE(interaction.boxes[0].text.find(left), std::string::npos) << interaction.boxes[0].text;
  EXPECT_TRUE(test::ReadFileBytes(At("disc.bin")) == bin);

  interaction.boxes.clear();
  ASSERT_TRUE(project.SaveImage(Path("second.iso"))) << ::testing::PrintToString(interaction.Texts());
  ASSERT_EQ(interaction.boxes.size(), 1u);
  EXPECT_EQ(interaction.boxes[0].kind, Box::Kind::Warning);
  EXPECT_NE(interaction.boxes[0].text.find(left), std::string::npos) << interaction.boxes[0].text;
  const test::Listing expected = {{"/only in b", {true, 0}}, {"/only in b/b.txt", {false, 9}}, {"/second.txt", {false, 0}}};
  // Read back by xorriso and not by the project, so the saved image is checked by another reader.
  // It holds the tree of track 2 and nothing of track 1.
  EXPECT_EQ(test::XorrisoListing(At("second.iso"), true), expected);
}

TEST_F(TrackChoiceTest, CancelledChoiceReadsTheFirstTrack) {
  // -1 stands for a cancelled question. The open goes on all the same and takes the first track.
  interaction.trackAnswers = {-1};
  ASSERT_TRUE(project.OpenImage(Path("disc.cue")));
  EXPECT_EQ(interaction.trackQuestions.size(), 1u);
  EXPECT_EQ(project.FSessionStart, 0);
  EXPECT_EQ(VolumeId(), "FIRST ");
  EXPECT_EQ(test::ProjectListing(project), test::XorrisoListing(At("a.iso"), true));
}

// Track B written on its own (genisoimage without -C) counts its blocks from its own start.
TEST_F(TrackChoiceTest, TrackWrittenOnItsOwnCountsFromItsStart) {
  test::Genisoimage({"-V", "SECOND", "-J"}, At("src2"), At("b-alone.iso"));
  // Writes over image B at the same sector, so the cue sheet from SetUp still fits.
  test::WriteSectors(At("disc.bin"), kSecondTrack, SectorFormat::Mode1Raw, test::ReadFileBytes(At("b-alone.iso")));
  interaction.trackAnswers = {1};
  ASSERT_TRUE(project.OpenImage(Path("disc.cue"))) << ::testing::PrintToString(interaction.Texts());
  EXPECT_EQ(VolumeId(), "SECOND");
  // The blocks count from the track's own start, so the whole shift is in the track offset and the
  // session start stays 0. Block 16 is then at sector 46,530 + 16 = 46,546.
  EXPECT_EQ(project.FTrackOffset, static_cast<int32_t>(kSecondTrack));
  EXPECT_EQ(project.FSessionStart, 0);
  EXPECT_EQ(test::ProjectListing(project), test::XorrisoListing(At("b-alone.iso"), true));
  EXPECT_EQ(test::FileFromImage(project, *test::FindNode(project, "/only in b/b.txt")), "track two");
}

// One data file per track, as rippers write them: the chosen track's file is read, its blocks
// counted from that file's start.
TEST_F(TrackChoiceTest, TrackOfAnotherDataFileIsReadFromThatFile) {
  test::Genisoimage({"-V", "SECOND", "-J"}, At("src2"), At("b-alone.iso"));
  test::WriteSectors(At("Disc (Track 1).bin"), 0, SectorFormat::Mode1Raw, test::ReadFileBytes(At("a.iso")));
  test::WriteFileBytes(At("Disc (Track 2).bin"), std::string(100 * 2352, '\x11'));
  // Track 3 uses Mode 2 sectors while track 1 uses Mode 1, so the user data offset of 24 checked
  // below shows that the geometry, too, comes from the chosen track.
  test::WriteSectors(At("Disc (Track 3).bin"), 0, SectorFormat::Mode2Form1, test::ReadFileBytes(At("b-alone.iso")));
  WriteCue("tracks.cue", {"REM Written by a ripper", "FILE \"Disc (Track 1).bin\" BINARY", "  TRACK 01 MODE1/2352",
                          "    INDEX 01 00:00:00", "FILE \"Disc (Track 2).bin\" BINARY", "  TRACK 02 AUDIO",
                          "    INDEX 00 00:00:00", "    INDEX 01 00:00:10", "REM SESSION 02",
                          "FILE \"Disc (Track 3).bin\" BINARY", "  TRACK 03 MODE2/2352", "    INDEX 01 00:00:00"});
  interaction.trackAnswers = {2};
  ASSERT_TRUE(project.OpenImage(Path("tracks.cue"))) << ::testing::PrintToString(interaction.Texts());
  EXPECT_EQ(project.FDataFile, Path("Disc (Track 3).bin"));
  EXPECT_EQ(project.FDataTrack, 2);
  EXPECT_EQ(project.Geometry().userDataOffset, 24);
  EXPECT_EQ(VolumeId(), "SECOND");
  EXPECT_EQ(test::ProjectListing(project), test::XorrisoListing(At("b-alone.iso"), true));
  EXPECT_EQ(test::FileFromImage(project, *test::FindNode(project, "/only in b/b.txt")), "track two");

  // The first track stays in the first file.
  interaction.trackAnswers = {0};
  // Opens the sheet again in the same project, so nothing of the third track's file, geometry or
  // tree may remain.
  ASSERT_TRUE(project.OpenImage(Path("tracks.cue")));
  EXPECT_EQ(project.FDataFile, Path("Disc (Track 1).bin"));
  EXPECT_EQ(VolumeId(), "FIRST ");
  EXPECT_EQ(test::ProjectListing(project), test::XorrisoListing(At("a.iso"), true));
}

TEST_F(OpenImageTest, AudioInSeveralFilesCountsEveryFile) {
  test::WriteFileBytes(At("Track 1.bin"), std::string(100 * 2352, '\x01'));
  test::WriteFileBytes(At("Track 2.bin"), std::string(50 * 2352, '\x02'));
  WriteCue("album.cue", {"FILE \"Track 1.bin\" BINARY", "TRACK 01 AUDIO", "INDEX 01 00:00:00",
                         "FILE \"Track 2.bin\" BINARY", "TRACK 02 AUDIO", "INDEX 01 00:00:00"});
  ASSERT_TRUE(project.OpenImage(Path("album.cue"))) << ::testing::PrintToString(interaction.Texts());
  EXPECT_EQ(project.FKind, kKindAudio);
  // 100 sectors of the first file and 50 of the second, 2352 bytes each, make 352,800 bytes. Both
  // indexes are 00:00:00 because each counts from the start of its own file.
  EXPECT_EQ(project.FTotalSize, 150 * 2352);
  ASSERT_EQ(project.FTracks.size(), 2u);
  EXPECT_EQ(project.FTracks[0]->Length, 100);
  EXPECT_EQ(project.FTracks[1]->Length, 50);
}

TEST_F(OpenImageTest, AudioFirstTrackMakesAnAudioProject) {
  const std::string image = test::ReadFileBytes(SampleImage("plain.iso"));
  // 75 sectors are one second, so the data track written behind them starts at index 00:01:00.
  test::WriteFileBytes(At("disc.bin"), std::string(75 * 2352, '\x11'));
  test::WriteSectors(At("disc.bin"), 75, SectorFormat::Mode1Raw, image);
  WriteCue("disc.cue", {"FILE \"disc.bin\" BINARY", "TRACK 01 AUDIO", "INDEX 01 00:00:00", "TRACK 02 MODE1/2352",
                        "INDEX 01 00:01:00"});
  // Taken before the open, so that the check at the end can tell the old root from a new one that
  // looks the same.
  const TDirRec* root = project.Root();

  ASSERT_TRUE(project.OpenImage(Path("disc.cue")));
  EXPECT_TRUE(interaction.boxes.empty());
  // There are two tracks, yet no question: with audio first there is no tree to choose.
  EXPECT_TRUE(interaction.trackQuestions.empty());
  EXPECT_EQ(project.FKind, kKindAudio);
  // The audio project holds the audio track; the data track is named as left out.
  EXPECT_EQ(project.FTotalSize, 75 * 2352);
  EXPECT_EQ(project.FLeftOutTracks, "track 2 (mode 1 data)");
  EXPECT_EQ(project.FSectorSize, 2352);
  // An audio sector is sound from its first byte to its last, so the user data fills the whole
  // sector and starts at 0.
  EXPECT_EQ(project.FUserDataSize, 2352);
  EXPECT_EQ(project.FUserDataOffset, 0);
  EXPECT_EQ(project.FTracks.size(), 1u);
  // No tree is read: the nodes stay as they were.
  EXPECT_EQ(project.NodeCount(), 1u);
  EXPECT_EQ(project.Root(), root);
}

class VideoCdTest : public OpenImageTest {
 protected:
  // Two MODE2/2352 tracks: the sample image as Form 1 sectors, then 20 more sectors.
  void MakeDisc(bool twoSessions) {
    const std::string image = test::ReadFileBytes(SampleImage("plain.iso"));
    // The first track takes one sector for each 2048-byte block of the image, so this is the
    // sector where the second one starts.
    const uint64_t second = image.size() / 2048;
    test::WriteSectors(At("vcd.bin"), 0, SectorFormat::Mode2Form1, image);
    test::WriteSectors(At("vcd.bin"), second, SectorFormat::Mode2Form1, std::string(20 * 2048, '\0'));
    std::vector<std::string> lines = {"FILE \"vcd.bin\" BINARY", "REM SESSION 01", "TRACK 01 MODE2/2352",
                                      "INDEX 01 00:00:00"};
    // The only difference between the two discs. This one line decides whether the disc is taken
    // for a Video CD.
    if (twoSessions) lines.push_back("REM SESSION 02");
    lines.insert(lines.end(), {"TRACK 02 MODE2/2352", "INDEX 01 " + test::MsfText(second)});
    WriteCue("vcd.cue", lines);
    // The start depends on the size of the sample image, so it is kept for the test that expects
    // it in the track list.
    secondStart_ = test::MsfText(second);
  }
  std::string secondStart_;
};

// Two Mode 2 tracks in one session: the tree is still read, without a question, but the project is
// marked as not to be saved and the user is warned once.
TEST_F(VideoCdTest, OneSessionIsAVideoCdThatCannotBeSaved) {
  MakeDisc(false);
  ASSERT_TRUE(project.OpenImage(Path("vcd.cue")));
  EXPECT_EQ(interaction.boxes, (std::vector<Box>{{Box::Kind::Warning, kVideoCdWarning}}));
  EXPECT_TRUE(interaction.trackQuestions.empty());
  EXPECT_FALSE(project.FCanSave);
  EXPECT_EQ(project.FUserDataOffset, 24);
  EXPECT_EQ(test::ProjectListing(project), test::XorrisoListing(At("plain.iso"), true));
}

// With a second session the same tracks are an ordinary disc: no warning, saving stays allowed,
// and the user is asked which track to read.
TEST_F(VideoCdTest, TwoSessionsAskForTheTrack) {
  MakeDisc(true);
  interaction.trackAnswers = {0};
  ASSERT_TRUE(project.OpenImage(Path("vcd.cue")));
  EXPECT_TRUE(interaction.boxes.empty()) << ::testing::PrintToString(interaction.Texts());
  EXPECT_TRUE(project.FCanSave);
  ASSERT_EQ(interaction.trackQuestions.size(), 1u);
  std::vector<std::string> texts;
  for (const TrackChoice& choice : interaction.trackQuestions[0]) texts.push_back(choice.text);
  // Each session heading stands directly above its own tracks, in the order of the sheet.
  EXPECT_EQ(texts, (std::vector<std::string>{"Session 01", "Track 01    00:00:00    MODE2", "Session 02",
                                             "Track 02    " + secondStart_ + "    MODE2"}));
  EXPECT_EQ(project.FSessionStart, 0);
  EXPECT_EQ(test::ProjectListing(project), test::XorrisoListing(At("plain.iso"), true));
}

}  // namespace
}  // namespace voluminar
