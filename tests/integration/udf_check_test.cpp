// Images with a UDF file system made through voluminar-cli make --udf: udfinfo (udftools)
// accepts the volume, 7z reads the files through its UDF handler, and the ISO 9660 and Joliet
// trees of the same image still read as before.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "integration/cli_image.h"
#include "integration/expected_tree.h"
#include "integration/fixture_trees.h"
#include "integration/reader_output.h"
#include "support/temp_tree.h"

namespace voluminar::test {
namespace {

namespace fs = std::filesystem;

// An image case plus what udfinfo should report for it. The two counts are written by hand and
// must follow changes to the entries.
struct UdfCase {
  ImageCase tree;
  std::string volumeId;
  int files;
  int directories;  // the root included
};
// googletest finds this by argument lookup and prints the label in failure messages, not the raw
// bytes of the struct.
void PrintTo(const UdfCase& c, std::ostream* out) { *out << c.tree.label; }

std::vector<UdfCase> UdfCases() {
  ImageCase mixed;
  mixed.label = "MixedTree";
  mixed.isoLevel = 2;
  mixed.paths = {""};
  // The sizes cover an empty file, one byte more than a 2048-byte block (2049) and just over 3 MiB
  // (3145733); some names go beyond ASCII. Of the 13 entries 9 are files and 4 are folders, which
  // with the root gives the 9 and 5 returned below.
  mixed.entries = {
      {"Read Me.txt", 100, "", ""},
      {"zero.dat", 0, "", ""},
      {"odd.dat", 2049, "", ""},
      {"big.dat", 3 * 1048576 + 5, "", ""},
      {"café au lait.txt", 7, "", ""},
      {"漢字 フォルダ", kFolder, "", ""},
      {"漢字 フォルダ/説明書.txt", 17, "", ""},
      {"Folder One", kFolder, "", ""},
      {"Folder One/lower.txt", 4, "", ""},
      {"Folder One/Inner Folder", kFolder, "", ""},
      {"Folder One/Inner Folder/deep file.bin", 5000, "", ""},
      {"Folder One/Inner Folder/empty", 0, "", ""},
      {"Folder One/empty folder", kFolder, "", ""},
  };

  // An image with nothing but its root, so the block count can be worked out: blocks 0 to 256 are
  // 257, and two path tables, two roots, two blocks for the file set, two for the root's UDF data
  // and one anchor add 9, giving 266.
  ImageCase empty;
  empty.label = "EmptyRoot";
  empty.paths = {""};
  // Descriptors, UDF area to the anchor at 256, two path tables, two roots, file set and its
  // terminator, the root's entry and identifiers, the closing anchor.
  empty.blocks = 266;
  return {{mixed, "Données 2026", 9, 5}, {empty, "UDF_EMPTY", 0, 1}};
}

// Every image here is made with --udf and read back by several tools. The UDF and Joliet trees are
// both checked against the Joliet names of the case, the ISO tree against its fitted names.
class UdfCheck : public testing::TestWithParam<UdfCase> {
 protected:
  void SetUp() override {
    source_ = BuildSourceTree(Case().tree, work_);
    image_ = work_.Path() / "udf.iso";
    // The volume id is always given, so tests can compare it exactly instead of matching a default
    // that changes with time.
    std::vector<std::string> argv = {VOLUMINAR_CLI, "make", "-o", image_.string(), "--udf",
                                     "--volume-id", Case().volumeId,
                                     "--iso-level", std::to_string(Case().tree.isoLevel)};
    for (const std::string& path : PathArguments(Case().tree, source_)) argv.push_back(path);
    const CommandResult made = RunReader(argv);
    ASSERT_EQ(made.exitCode, 0) << made.Describe();
  }

  // Static, like GetParam itself, and gives a reference to the parameter that googletest keeps, so
  // nothing is copied.
  static const UdfCase& Case() { return GetParam(); }

  CommandResult Read(const std::vector<std::string>& argv) {
    CommandResult result = RunReader(argv);
    EXPECT_NE(result.exitCode, 127) << argv[0] << " is not installed (scripts/install-deps.sh)\n"
                                    << result.Describe();
    return result;
  }
  ExpectedTree Expect(NameTree tree, const NameView& view) const {
    return ExpectTree(Case().tree, tree, view, source_);
  }

  TempTree work_;
  fs::path source_;
  fs::path image_;
};

TEST_P(UdfCheck, UdfinfoAcceptsTheVolume) {
  const CommandResult shown = Read({"udfinfo", image_.string()});
  ASSERT_EQ(shown.exitCode, 0) << shown.Describe();
  EXPECT_EQ(shown.err, "");
  // Changing '=' to ':' lets ParseLabelledLines be used again: "numfiles=9" becomes "numfiles:9"
  // and yields "9". It works on a copy, as the anchor checks below search the output as printed.
  const auto fields = ParseLabelledLines([&] {
    std::string lines = shown.out;  // udfinfo prints name=value
    for (char& c : lines)
      if (c == '=') c = ':';
    return lines;
  }());
  // A missing field gives a text that no expected value equals, so the check fails with a readable
  // message and the end iterator is never dereferenced.
  const auto field = [&](const std::string& name) {
    const auto found = fields.find(name);
    return found == fields.end() ? std::string("(missing)") : found->second;
  };
  EXPECT_EQ(field("label"), Case().volumeId) << shown.out;
  EXPECT_EQ(field("udfrev"), "1.02");
  EXPECT_EQ(field("integrity"), "closed");
  EXPECT_EQ(field("accesstype"), "readonly");
  EXPECT_EQ(field("numfiles"), std::to_string(Case().files));
  EXPECT_EQ(field("numdirs"), std::to_string(Case().directories));
  const auto blocks = static_cast<int64_t>(fs::file_size(image_) / 2048);
  EXPECT_EQ(field("blocks"), std::to_string(blocks));
  EXPECT_EQ(blocks, Case().tree.blocks.value_or(blocks));
  // Both anchors: block 256 and the last block of the image.
  EXPECT_NE(shown.out.find("start=256, blocks=1, type=ANCHOR"), std::string::npos) << shown.out;
  // Blocks count from 0, so an image of 266 blocks has its closing anchor at 265.
  EXPECT_NE(shown.out.find("start=" + std::to_string(blocks - 1) + ", blocks=1, type=ANCHOR"), std::string::npos)
      << shown.out;
}

TEST_P(UdfCheck, SevenZipExtractsEveryFileThroughUdf) {
  const CommandResult listed = Read({"7z", "l", "-slt", image_.string()});
  ASSERT_EQ(listed.exitCode, 0) << listed.Describe();
  // Shows that 7z picked its UDF handler. Without this the extraction below could pass by reading
  // the ISO 9660 or Joliet tree. The newlines on both sides make it match a whole line.
  EXPECT_NE(listed.out.find("\nType = Udf\n"), std::string::npos) << listed.out;

  const fs::path into = work_.Folder("7z");
  const CommandResult done = Read({"7z", "x", "-bd", "-y", "-o" + into.string(), image_.string()});
  ASSERT_EQ(done.exitCode, 0) << done.Describe();
  // UDF names are expected to be those of the Joliet tree, so that tree serves as the model here.
  EXPECT_EQ(CompareExtraction(Expect(NameTree::Joliet, AsWritten), into), "") << done.out;
}

TEST_P(UdfCheck, IsoAndJolietTreesStillRead) {
  // The same image is read three ways: isoinfo without -J for the ISO tree, with -J for Joliet,
  // and xorriso, whose listing is compared with the Joliet names.
  const CommandResult iso = Read({"isoinfo", "-l", "-i", image_.string()});
  ASSERT_EQ(iso.exitCode, 0) << iso.Describe();
  EXPECT_EQ(CompareListing(Expect(NameTree::Iso, AsWritten), ParseIsoinfoListing(iso.out)), "") << iso.out;

  const CommandResult joliet = Read({"isoinfo", "-J", "-l", "-i", image_.string()});
  ASSERT_EQ(joliet.exitCode, 0) << joliet.Describe();
  EXPECT_EQ(CompareListing(Expect(NameTree::Joliet, IsoinfoJolietName), ParseIsoinfoListing(joliet.out)), "")
      << joliet.out;

  const CommandResult xorriso = Read({"xorriso", "-indev", image_.string(), "-find", "/", "-exec", "lsdl"});
  ASSERT_EQ(xorriso.exitCode, 0) << xorriso.Describe();
  for (const char* complaint : {" WARNING : ", " SORRY : ", " FAILURE : ", " FATAL : "})
    EXPECT_EQ(xorriso.err.find(complaint), std::string::npos) << xorriso.err;
  EXPECT_EQ(CompareListing(Expect(NameTree::Joliet, AsWritten), ParseXorrisoListing(xorriso.out)), "")
      << xorriso.out;

  // The UDF area sits between the descriptors and the path tables.
  const CommandResult described = Read({"isoinfo", "-d", "-i", image_.string()});
  ASSERT_EQ(described.exitCode, 0) << described.Describe();
  const auto fields = ParseLabelledLines(described.out);
  // at throws when the label is absent, which googletest reports as a failure of this test.
  EXPECT_EQ(fields.at("Volume size is"), std::to_string(fs::file_size(image_) / 2048));
  EXPECT_EQ(fields.at("Volume id"), Case().volumeId);
}

// Opening reads the ISO 9660 or Joliet tree; convert writes UDF afresh when the image had it.
TEST_P(UdfCheck, ConvertCarriesUdfOverUnlessTold) {
  // Gives the standard output only; a failed run shows up through the text searched for in it.
  const auto info = [&](const fs::path& image) { return Read({VOLUMINAR_CLI, "info", image.string()}).out; };
  EXPECT_NE(info(image_).find("File systems:    ISO 9660, Joliet, UDF"), std::string::npos) << info(image_);

  const struct {
    const char* option;
    bool udf;
  } cases[] = {{"", true}, {"--no-udf", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    const fs::path converted = work_.Path() / "converted.iso";
    std::vector<std::string> argv = {VOLUMINAR_CLI, "convert", "--rebuild", image_.string(), converted.string()};
    // The empty option stands for the default and adds no argument; passed on, it would reach the
    // program as an empty one.
    if (*c.option) argv.emplace_back(c.option);
    ASSERT_EQ(Read(argv).exitCode, 0);
    // Without UDF, udfinfo has to fail on the image. Read still reports 127, so a tool that is not
    // installed cannot pass for that failure.
    EXPECT_EQ(Read({"udfinfo", converted.string()}).exitCode == 0, c.udf);
    EXPECT_EQ(info(converted).find(", UDF") != std::string::npos, c.udf) << info(converted);
    // Both rounds use the same name, so the image is removed to keep the second from finding the
    // first one's result.
    fs::remove(converted);
  }
}

// An image another tool gave a UDF bridge is recognised; one without is not.
TEST(UdfProbe, InfoNamesUdfOnlyWhereAnotherToolWroteIt) {
  TempTree work;
  work.File("tree/a.txt", "alpha");
  // The two runs differ only in -udf. The plain one guards against a probe that reports UDF for
  // every image.
  const struct {
    const char* label;
    std::vector<std::string> options;
    bool udf;
  } cases[] = {{"genisoimage -udf", {"-udf"}, true}, {"genisoimage", {}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path image = work.Path() / "other.iso";
    std::vector<std::string> argv = {"genisoimage", "-quiet", "-J", "-o", image.string()};
    // The options go in before the source folder, which is added last.
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.push_back((work.Path() / "tree").string());
    ASSERT_EQ(RunReader(argv).exitCode, 0);
    const CommandResult shown = RunReader({VOLUMINAR_CLI, "info", image.string()});
    ASSERT_EQ(shown.exitCode, 0) << shown.Describe();
    EXPECT_EQ(shown.out.find(", UDF") != std::string::npos, c.udf) << shown.out;
  }
}

// Names tests after the tree, as in Trees/UdfCheck.UdfinfoAcceptsTheVolume/MixedTree.
INSTANTIATE_TEST_SUITE_P(Trees, UdfCheck, testing::ValuesIn(UdfCases()),
                         [](const testing::TestParamInfo<UdfCase>& param) { return param.param.tree.label; });

}  // namespace
}  // namespace voluminar::test
