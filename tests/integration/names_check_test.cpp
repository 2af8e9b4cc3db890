// Names through voluminar-cli as other tools write and read them: ISO 9660 names without
// extension, a Joliet descriptor after an ISO 9660:1999 one, Joliet names over 64 characters,
// names of one folder that meet once upper-cased, and the path table fields of a saved image.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/image_fixtures.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace voluminar::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using ImageMaker = std::function<void(const fs::path& source, const fs::path& image)>;

CommandResult Cli(Strings arguments) {
  arguments.insert(arguments.begin(), VOLUMINAR_CLI);
  return RunCommand(arguments, {}, {"LC_ALL=C.UTF-8"});
}

ImageMaker WithGenisoimage(Strings options) {
  return [options](const fs::path& source, const fs::path& image) { Genisoimage(options, source, image); };
}
// Without the Rock Ridge xorriso writes unless told not to: these cases are about the ISO 9660
// and Joliet names, which the project reads only from images without it.
ImageMaker WithXorriso(Strings options) {
  options.insert(options.begin(), "--norock");
  return [options](const fs::path& source, const fs::path& image) { XorrisoMkisofs(options, source, image); };
}

// Every record of isoinfo -l (-J with joliet) as "FOLDER/NAME", the name as it stands on disc.
std::set<std::string> IsoinfoNames(const fs::path& image, bool joliet) {
  Strings argv = {"isoinfo", "-l", "-i", image.string()};
  if (joliet) argv.push_back("-J");
  const CommandResult listed = RunCommand(argv, {}, {"LC_ALL=C.UTF-8"});
  EXPECT_EQ(listed.exitCode, 0) << listed.Describe();
  std::set<std::string> names;
  std::string folder;
  std::size_t start = 0;
  while (start < listed.out.size()) {
    const std::size_t end = std::min(listed.out.find('\n', start), listed.out.size());
    const std::string line = listed.out.substr(start, end - start);
    start = end + 1;
    const std::string heading = "Directory listing of ";
    if (line.rfind(heading, 0) == 0) {
      folder = line.substr(heading.size());
      continue;
    }
    // "----------   0    0    0     2 Dec 15 2026 [     25 00]  README.;1 "
    const std::size_t bracket = line.find("]  ");
    if (bracket == std::string::npos) continue;
    std::string name = line.substr(bracket + 3);
    if (!name.empty() && name.back() == ' ') name.pop_back();
    if (name != "." && name != "..") names.insert(folder + name);
  }
  return names;
}

uint32_t Le32(const std::string& bytes, std::size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

class NamesCheck : public testing::Test {
 protected:
  // README (no extension), Makefile.am (an 8.3 name with its version), sub/a.txt and
  // sub/A.TXT (one ISO name), and a Joliet name of 100 characters.
  void SetUp() override {
    fs::create_directories(Source() / "sub");
    WriteFileBytes(Source() / "README", "read me\n");
    WriteFileBytes(Source() / "Makefile.am", "all:\n");
    WriteFileBytes(Source() / "sub" / "a.txt", "a");
    WriteFileBytes(Source() / "sub" / "A.TXT", "AA");
    WriteFileBytes(Source() / kLongName, "long name");
  }

  fs::path Source() const { return work_.Path() / "src"; }
  fs::path At(const std::string& name) const { return work_.Path() / name; }

  void Convert(const fs::path& in, const fs::path& out, Strings options = {}) {
    Strings argv = {"convert", "--rebuild", in.string(), out.string()};
    argv.insert(argv.end(), options.begin(), options.end());
    const CommandResult converted = Cli(argv);
    ASSERT_EQ(converted.exitCode, 0) << converted.Describe();
  }

  const std::string kLongName = std::string(96, 'n') + ".txt";
  TempTree work_;
};

TEST_F(NamesCheck, NamesWithoutExtensionReadAsOtherReadersShowThem) {
  const struct {
    const char* label;
    ImageMaker make;
  } cases[] = {
      {"genisoimage", WithGenisoimage({})},
      {"xorriso", WithXorriso({})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path image = At(std::string(c.label) + ".iso");
    c.make(Source(), image);
    // The fixture shows the fault: the separator dot is there on disc.
    ASSERT_TRUE(IsoinfoNames(image, false).contains("/README.;1"));

    const fs::path ours = At(std::string(c.label) + "-ours"), theirs = At(std::string(c.label) + "-xorriso");
    const CommandResult extracted = Cli({"extract", "-C", ours.string(), image.string()});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.Describe();
    XorrisoExtract(image, false, theirs);
    EXPECT_EQ(FolderListing(ours), XorrisoListing(image, false));
    EXPECT_EQ(CompareFolders(theirs, ours), "");

    for (const char* path : {"/README", "/readme", "/Makefile.am", "/README;1"}) {
      const CommandResult listed = Cli({"ls", image.string(), path});
      EXPECT_EQ(listed.exitCode, 0) << path << listed.Describe();
    }

    // Saved again, every identifier is the one the source had.
    const fs::path converted = At(std::string(c.label) + "-converted.iso");
    Convert(image, converted);
    EXPECT_EQ(IsoinfoNames(converted, false), IsoinfoNames(image, false));
  }
}

TEST_F(NamesCheck, JolietIsFoundWhereverTheIso1999DescriptorStands) {
  const struct {
    const char* label;
    ImageMaker make;
  } cases[] = {
      // genisoimage refuses -iso-level 4 with UTF-8 as the input charset; the names are ASCII.
      {"genisoimage, ISO 9660:1999 descriptor before Joliet",
       WithGenisoimage({"-input-charset", "iso8859-1", "-iso-level", "4", "-J"})},
      {"xorriso, ISO 9660:1999 descriptor after Joliet", WithXorriso({"-iso-level", "4", "-J"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path image = At("level4.iso"), converted = At("level4-converted.iso");
    c.make(Source(), image);

    const CommandResult info = Cli({"info", image.string()});
    EXPECT_NE(info.out.find("File systems:    ISO 9660, Joliet\n"), std::string::npos) << info.out;
    const fs::path ours = At("level4-ours"), theirs = At("level4-7z");
    const CommandResult extracted = Cli({"extract", "-C", ours.string(), image.string()});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.Describe();
    SevenZipExtract(image, theirs);
    EXPECT_EQ(CompareFolders(theirs, ours), "");

    Convert(image, converted);
    const CommandResult described = RunCommand({"isoinfo", "-d", "-i", converted.string()});
    EXPECT_NE(described.out.find("Joliet with UCS level"), std::string::npos) << described.out;
    EXPECT_EQ(XorrisoListing(converted, true), XorrisoListing(image, true));
    fs::remove_all(ours);
    fs::remove_all(theirs);
  }
}

TEST_F(NamesCheck, LongJolietNamesStayWholeInTheConvertedImage) {
  const struct {
    const char* label;
    ImageMaker make;
    Strings convertOptions;
  } cases[] = {
      {"genisoimage", WithGenisoimage({"-J", "-joliet-long"}), {}},
      {"genisoimage, with UDF", WithGenisoimage({"-J", "-joliet-long"}), {"--udf"}},
      {"xorriso", WithXorriso({"-J", "-joliet-long"}), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path image = At("long.iso"), converted = At("long-converted.iso");
    c.make(Source(), image);
    ASSERT_TRUE(XorrisoListing(image, true).contains("/" + kLongName));

    Convert(image, converted, c.convertOptions);
    EXPECT_EQ(XorrisoListing(converted, true), XorrisoListing(image, true));
    // 7z reads the UDF tree where there is one, else the Joliet tree.
    const fs::path before = At("long-7z-before"), after = At("long-7z-after");
    SevenZipExtract(image, before);
    SevenZipExtract(converted, after);
    EXPECT_TRUE(fs::exists(after / kLongName));
    EXPECT_EQ(CompareFolders(before, after), "");
    fs::remove_all(before);
    fs::remove_all(after);
  }
}

TEST_F(NamesCheck, SavedDescriptorsNameOnlyThePathTableWritten) {
  const struct {
    const char* label;
    ImageMaker make;
  } cases[] = {
      {"genisoimage", WithGenisoimage({})},
      {"genisoimage -J", WithGenisoimage({"-J"})},
      {"xorriso -J", WithXorriso({"-J"})},
  };
  constexpr std::size_t kBlock = 2048;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path image = At("tables.iso"), converted = At("tables-converted.iso");
    c.make(Source(), image);
    // The fixture shows the fault: the source names a type M table.
    ASSERT_NE(Le32(ReadFileBytes(image), 16 * kBlock + 148), 0u);

    Convert(image, converted);
    const std::string bytes = ReadFileBytes(converted);
    // The primary descriptor and the supplementary one (after a boot record, if any).
    for (const std::size_t block : {std::size_t{16}, std::size_t{17}}) {
      SCOPED_TRACE("descriptor in block " + std::to_string(block));
      const std::size_t descriptor = block * kBlock;
      ASSERT_GT(bytes.size(), descriptor + kBlock);
      ASSERT_EQ(bytes.substr(descriptor + 1, 5), "CD001");
      for (const std::size_t field : {144, 148, 152}) EXPECT_EQ(Le32(bytes, descriptor + field), 0u) << "byte " << field;

      // The type L table is where the descriptor says, its first record the root's.
      const std::size_t table = std::size_t{Le32(bytes, descriptor + 140)} * kBlock;
      ASSERT_GT(bytes.size(), table + 10);
      EXPECT_EQ(Le32(bytes, table + 2), Le32(bytes, descriptor + 156 + 2)) << "the root's extent";
      EXPECT_EQ(bytes.substr(table + 6, 2), std::string("\x01\x00", 2)) << "the root's parent number";
    }
    const CommandResult described = RunCommand({"isoinfo", "-d", "-i", converted.string()});
    EXPECT_EQ(described.exitCode, 0) << described.Describe();
  }
}

TEST_F(NamesCheck, NamesThatMeetOnceUpperCasedBecomeDistinct) {
  const auto make = [this](const Strings& options) {
    return [this, options](const fs::path& image) {
      Strings argv = {"make", "-o", image.string()};
      argv.insert(argv.end(), options.begin(), options.end());
      argv.push_back((Source() / "sub").string());
      const CommandResult made = Cli(argv);
      ASSERT_EQ(made.exitCode, 0) << made.Describe();
    };
  };
  const struct {
    const char* label;
    std::function<void(const fs::path&)> save;
  } cases[] = {
      {"make, ISO level 1", make({})},
      {"make, ISO level 2", make({"--iso-level", "2"})},
      {"convert of a genisoimage -J image",
       [this](const fs::path& image) {
         const fs::path source = At("joliet.iso");
         Genisoimage({"-J"}, Source(), source);
         // Read through Joliet, where both names stand as they are: one ISO name for both.
         Convert(source, image);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path image = At("meet.iso");
    c.save(image);
    if (testing::Test::HasFatalFailure()) return;

    // Two records with one name would list as one entry here.
    std::multiset<uint64_t> sizes;
    for (const auto& [path, entry] : XorrisoListing(image, false))
      if (path.rfind("/SUB/", 0) == 0) sizes.insert(entry.size);
    EXPECT_EQ(sizes, (std::multiset<uint64_t>{1, 2})) << "both files, each with its own data";
    const std::set<std::string> records = IsoinfoNames(image, false);
    EXPECT_EQ(std::count_if(records.begin(), records.end(), [](const std::string& name) { return name.rfind("/SUB/", 0) == 0; }),
              2);
    // Joliet keeps letter case: both names as they were.
    const Listing joliet = XorrisoListing(image, true);
    EXPECT_EQ(joliet.at("/sub/a.txt").size, 1u);
    EXPECT_EQ(joliet.at("/sub/A.TXT").size, 2u);
    fs::remove(image);
  }
}

}  // namespace
}  // namespace voluminar::test
