// Images made through voluminar-cli, read back by other people's tools: isoinfo (genisoimage),
// xorriso, 7z, bsdtar (libarchive) and iso-info (libcdio). scripts/install-deps.sh installs them.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "integration/cli_image.h"
#include "integration/expected_tree.h"
#include "integration/fixture_trees.h"
#include "integration/reader_output.h"
#include "support/temp_tree.h"

namespace voluminar::test {
namespace {

namespace fs = std::filesystem;

// Each test gets its own source tree and image: SetUp builds both in a TempTree, the test runs one
// reader through Read, and the output or extracted files are compared with what Expect works out
// for that case. The view given to Expect turns names into the form that reader shows, so a
// reader's own way with names does not count as a difference.
class ReaderCheck : public testing::TestWithParam<ImageCase> {
 protected:
  void SetUp() override {
    source_ = BuildSourceTree(GetParam(), work_);
    image_ = work_.Path() / "image.iso";
    const CommandResult made = MakeImage(GetParam(), source_, image_);
    // A fatal failure in SetUp makes googletest skip the test body, so no reader runs on an image
    // that was not made.
    ASSERT_EQ(made.exitCode, 0) << made.Describe();
    ASSERT_TRUE(fs::is_regular_file(image_));
  }

  // The reader ran and said nothing of trouble; a tool that is not installed fails here.
  CommandResult Read(const std::vector<std::string>& argv) {
    CommandResult result = RunReader(argv);
    // 127 is the shell's status for a command that was not found. The check is not fatal because a
    // function with a return value cannot use ASSERT; callers check the exit code themselves where
    // it matters.
    EXPECT_NE(result.exitCode, 127) << argv[0] << " is not installed (scripts/install-deps.sh)\n"
                                    << result.Describe();
    return result;
  }

  ExpectedTree Expect(NameTree tree, const NameView& view) const {
    return ExpectTree(GetParam(), tree, view, source_);
  }
  // What readers show by default: the Joliet tree when the image has one.
  NameTree ShownTree() const { return GetParam().joliet ? NameTree::Joliet : NameTree::Iso; }

  fs::path Folder(const std::string& name) { return work_.Folder(name); }

  TempTree work_;
  fs::path source_;
  fs::path image_;
};

TEST_P(ReaderCheck, IsoinfoShowsTheVolumeFields) {
  const CommandResult shown = Read({"isoinfo", "-d", "-i", image_.string()});
  ASSERT_EQ(shown.exitCode, 0) << shown.Describe();
  const auto fields = ParseLabelledLines(shown.out);
  for (const VolumeTextOption& text : kVolumeTexts) {
    const auto found = fields.find(text.isoinfoLabel);
    // Has to be fatal, since found is dereferenced below.
    ASSERT_NE(found, fields.end()) << text.isoinfoLabel << "\n" << shown.out;
    if (GetParam().volumeTexts) {
      EXPECT_EQ(found->second, text.value) << text.option;
    } else if (std::string(text.option) == "--volume-id") {
      // The default volume id depends on the moment the image is made, so only its form can be
      // checked; the other texts have fixed defaults.
      EXPECT_TRUE(std::regex_match(found->second, std::regex(kDefaultVolumeIdPattern))) << found->second;
    } else {
      EXPECT_EQ(found->second, DefaultVolumeText(text)) << text.option;
    }
  }

  // Whole 2048-byte blocks; the next check makes sure the division dropped no remainder.
  const int64_t blocks = static_cast<int64_t>(fs::file_size(image_) / 2048);
  EXPECT_EQ(fs::file_size(image_) % 2048, 0u);
  EXPECT_EQ(fields.at("Volume size is"), std::to_string(blocks));
  // A case that states no block count is compared with itself, and so passes.
  EXPECT_EQ(blocks, GetParam().blocks.value_or(blocks));
  // Both messages are checked in both directions: a Joliet image must show the first and lack the
  // second, any other image the reverse.
  EXPECT_EQ(shown.out.find("Joliet with UCS level 1 found") != std::string::npos, GetParam().joliet) << shown.out;
  EXPECT_EQ(shown.out.find("NO Joliet present") != std::string::npos, !GetParam().joliet) << shown.out;
}

TEST_P(ReaderCheck, IsoinfoListsTheIsoTreeWithFittedNames) {
  const CommandResult shown = Read({"isoinfo", "-l", "-i", image_.string()});
  ASSERT_EQ(shown.exitCode, 0) << shown.Describe();
  const ReaderListing listed = ParseIsoinfoListing(shown.out);
  EXPECT_EQ(CompareListing(Expect(NameTree::Iso, AsWritten), listed), "") << shown.out;
  // Empty files take no block: their records point at block 0.
  for (const auto& [path, entry] : listed) {
    if (!entry.folder && entry.size == 0) {
      EXPECT_EQ(entry.extent, 0) << path;
    }
  }
}

TEST_P(ReaderCheck, IsoinfoListsTheJolietTreeWithFittedNames) {
  const CommandResult shown = Read({"isoinfo", "-J", "-l", "-i", image_.string()});
  if (!GetParam().joliet) {
    // Here the complaint is the expected result, so the exit code is left unchecked.
    EXPECT_NE(shown.err.find("Unable to find Joliet SVD"), std::string::npos) << shown.Describe();
    return;
  }
  ASSERT_EQ(shown.exitCode, 0) << shown.Describe();
  EXPECT_EQ(CompareListing(Expect(NameTree::Joliet, IsoinfoJolietName), ParseIsoinfoListing(shown.out)), "")
      << shown.out;
}

TEST_P(ReaderCheck, XorrisoListsEveryEntry) {
  const CommandResult shown = Read({"xorriso", "-indev", image_.string(), "-find", "/", "-exec", "lsdl"});
  ASSERT_EQ(shown.exitCode, 0) << shown.Describe();
  // Messages are looked for even though the exit code was 0. The blanks and colons around each
  // word keep a file name that merely contains it from matching.
  for (const char* complaint : {" WARNING : ", " SORRY : ", " FAILURE : ", " FATAL : "})
    EXPECT_EQ(shown.err.find(complaint), std::string::npos) << shown.err;
  EXPECT_EQ(CompareListing(Expect(ShownTree(), AsWritten), ParseXorrisoListing(shown.out)), "") << shown.out;
}

TEST_P(ReaderCheck, SevenZipExtractsEveryFileAsItWas) {
  // A folder of its own, because CompareExtraction reports whatever else it finds there as not
  // expected.
  const fs::path into = Folder("7z");
  // 7z takes the output folder joined to -o, without a blank; -y answers its questions so that it
  // cannot wait for input.
  const CommandResult done = Read({"7z", "x", "-bd", "-y", "-o" + into.string(), image_.string()});
  ASSERT_EQ(done.exitCode, 0) << done.Describe();
  EXPECT_EQ(CompareExtraction(Expect(ShownTree(), AsWritten), into), "") << done.out;
}

TEST_P(ReaderCheck, BsdtarExtractsEveryFileAsItWas) {
  const fs::path into = Folder("bsdtar");
  const CommandResult done = Read({"bsdtar", "-xf", image_.string(), "-C", into.string()});
  ASSERT_EQ(done.exitCode, 0) << done.Describe();
  EXPECT_EQ(done.err, "");
  // Both arms are made a NameView so that the conditional has one type.
  const NameView view = GetParam().joliet ? NameView(LibarchiveJolietName) : NameView(AsWritten);
  EXPECT_EQ(CompareExtraction(Expect(ShownTree(), view), into), "");
}

TEST_P(ReaderCheck, IsoInfoReadsTheVolumeAndTheTree) {
  const CommandResult shown = Read({"iso-info", "-l", image_.string()});
  ASSERT_EQ(shown.exitCode, 0) << shown.Describe();
  EXPECT_EQ(shown.err, "");

  // iso-info prefers a Joliet text to the primary one unless it is the start of it, so this
  // also reads the supplementary descriptor's texts; it leaves out empty ones.
  const std::string header = shown.out.substr(0, shown.out.find("ISO-9660 Information"));
  const auto fields = ParseLabelledLines(header);
  for (const VolumeTextOption& text : kVolumeTexts) {
    // A null label marks a text that is not looked for in iso-info's output.
    if (!text.isoInfoLabel) continue;
    const auto found = fields.find(text.isoInfoLabel);
    if (GetParam().volumeTexts) {
      ASSERT_NE(found, fields.end()) << text.isoInfoLabel << "\n" << header;
      EXPECT_EQ(found->second, text.value) << text.option;
    } else if (std::string(text.option) == "--volume-id") {
      ASSERT_NE(found, fields.end()) << header;
      EXPECT_TRUE(std::regex_match(found->second, std::regex(kDefaultVolumeIdPattern))) << found->second;
    } else if (!DefaultVolumeText(text).empty()) {
      ASSERT_NE(found, fields.end()) << text.isoInfoLabel << "\n" << header;
      EXPECT_EQ(found->second, DefaultVolumeText(text)) << text.option;
    }
  }
  EXPECT_NE(header.find(GetParam().joliet ? "Joliet Level: 1" : "No Joliet extensions"), std::string::npos)
      << header;

  // This reader needs a view for the plain ISO tree too, where isoinfo's names are compared as
  // written.
  const NameView view = GetParam().joliet ? NameView(LibcdioJolietName) : NameView(LibcdioIsoName);
  EXPECT_EQ(CompareListing(Expect(ShownTree(), view), ParseIsoInfoListing(shown.out)), "") << shown.out;
}

// The label becomes the end of the test name, so labels must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Trees, ReaderCheck, testing::ValuesIn(ImageCases()),
                         [](const testing::TestParamInfo<ImageCase>& param) { return param.param.label; });

}  // namespace
}  // namespace voluminar::test
