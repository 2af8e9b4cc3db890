// Names beyond ASCII through every way voluminar-cli writes and reads them, under a C and a
// UTF-8 locale, as other people's readers show them: isoinfo and xorriso (Joliet and Rock
// Ridge), 7z (UDF where there is one, else Joliet), bsdtar (Rock Ridge, else Joliet), the
// kernel where this user may loop-mount, and our own ls and extract.
//
// The readers themselves run in a UTF-8 locale: under C, xorriso and bsdtar cannot turn
// UTF-16 into the local character set and show '_' or skip the entry.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "integration/cli_image.h"
#include "integration/expected_tree.h"
#include "integration/reader_output.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace voluminar::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using Names = std::set<std::string>;

const std::string kSmiley = "\xF0\x9F\x98\x80";  // U+1F600, a surrogate pair in UTF-16
const char* const kInside = "inside.txt";

struct NameCase {
  const char* label;
  std::string onDisk;      // the bytes of the name on disk, which Rock Ridge keeps
  std::string joliet;      // Joliet's and UDF's name at the standard limit of 64 UTF-16 units
  std::string jolietLong;  // at the 110-unit limit, when that differs
  bool folder = false;     // a folder holding kInside
};

std::vector<NameCase> NameCases() {
  return {
      {"ASCII", "plain.txt", "plain.txt", ""},
      {"Latin-1 accents", "Grüße.txt", "Grüße.txt", ""},
      {"CJK", "日本語.txt", "日本語.txt", ""},
      {"one emoji", kSmiley + " smile.txt", kSmiley + " smile.txt", ""},
      {"several emoji", "🎉🚀🌍.txt", "🎉🚀🌍.txt", ""},
      {"combining sequence", "e\xCC\x81.txt", "e\xCC\x81.txt", ""},
      {"64 units ending in an emoji", std::string(62, 'a') + kSmiley, std::string(62, 'a') + kSmiley, ""},
      // Shortened whole characters at a time: the pair goes, never half of it.
      {"65 units ending in an emoji", std::string(63, 'b') + kSmiley, std::string(62, 'b') + "~1",
       std::string(63, 'b') + kSmiley},
      {"a byte that is not UTF-8", "caf\xE9.txt", "caf%E9.txt", ""},
      {"folder with an emoji", "Dossier 📁", "Dossier 📁", "", true},
  };
}

struct Way {
  const char* label;
  Strings makeOptions;
  bool convert;     // the made image opened and saved again by convert
  bool rockRidge;
  bool udf;
  bool jolietLong;  // the save takes Joliet's 110-unit limit
};

const std::vector<Way>& Ways() {
  static const std::vector<Way> ways = {
      {"make", {}, false, false, false, false},
      {"make_R", {"-R"}, false, true, false, false},
      {"make_udf", {"--udf"}, false, false, true, false},
      {"convert_of_make", {}, true, false, false, false},
      // Read back through Rock Ridge the 65-unit name is whole again, and a name over 64
      // units makes the new image take Joliet's 110-unit limit.
      {"convert_of_make_R", {"-R"}, true, true, false, true},
      {"convert_of_make_udf", {"--udf"}, true, false, true, false},
  };
  return ways;
}

void PrintTo(const Way& way, std::ostream* out) { *out << way.label; }

const char* const kLocales[] = {"C", "C.UTF-8"};

// A name with every byte that is not printable ASCII or UTF-8 as "\xNN", for messages.
std::string Visible(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      out += c;
      continue;
    }
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
    out += escaped;
  }
  return out;
}

// Empty when both hold the same paths; otherwise one line per difference.
std::string NameDifferences(const Names& expected, const Names& shown) {
  std::string differences;
  for (const std::string& name : expected)
    if (!shown.contains(name)) differences += "missing: " + Visible(name) + "\n";
  for (const std::string& name : shown)
    if (!expected.contains(name)) differences += "not expected: " + Visible(name) + "\n";
  return differences;
}

// Every path of the tree as "/NAME" and "/FOLDER/inside.txt", each name as view makes it.
template <typename View>
Names ExpectPaths(const View& view) {
  Names paths;
  for (const NameCase& c : NameCases()) {
    paths.insert("/" + view(c));
    if (c.folder) paths.insert("/" + view(c) + "/" + kInside);
  }
  return paths;
}

Names KeysOf(const ReaderListing& listing) {
  Names names;
  for (const auto& entry : listing) names.insert(entry.first);
  return names;
}

Strings LinesOf(const std::string& text) {
  Strings lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// bsdtar shows a byte that is not UTF-8 as an octal escape; the table's one such byte is 0xE9.
std::string BsdtarEscaped(const std::string& name) {
  std::string out;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != 0xE9) {
      out += c;
      continue;
    }
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\%03o", byte);
    out += escaped;
  }
  return out;
}

// libarchive composes names it converts from UTF-16 (NFC): e + U+0301 shows as U+00E9.
std::string LibarchiveComposed(std::string name) {
  const std::string decomposed = "e\xCC\x81", composed = "\xC3\xA9";
  for (std::size_t at; (at = name.find(decomposed)) != std::string::npos;) name.replace(at, decomposed.size(), composed);
  return name;
}

// 7z l -slt: the handler that read the image ("Iso", "Udf") and every entry's path.
struct SevenZipListing {
  std::string type;
  Names paths;
};

SevenZipListing SevenZipList(const fs::path& image) {
  const CommandResult listed = RunReader({"7z", "l", "-slt", image.string()});
  EXPECT_EQ(listed.exitCode, 0) << listed.Describe();
  SevenZipListing listing;
  bool entries = false;
  for (const std::string& line : LinesOf(listed.out)) {
    if (line == "----------") entries = true;
    if (!entries && listing.type.empty() && line.rfind("Type = ", 0) == 0) listing.type = line.substr(7);
    if (entries && line.rfind("Path = ", 0) == 0) listing.paths.insert("/" + line.substr(7));
  }
  return listing;
}

Names BsdtarList(const fs::path& image) {
  const CommandResult listed = RunReader({"bsdtar", "-tf", image.string()});
  EXPECT_EQ(listed.exitCode, 0) << listed.Describe();
  Names paths;
  for (std::string line : LinesOf(listed.out)) {
    if (line == ".") continue;
    if (!line.empty() && line.back() == '/') line.pop_back();
    paths.insert("/" + line);
  }
  return paths;
}

CommandResult Cli(Strings arguments, const std::string& locale) {
  arguments.insert(arguments.begin(), VOLUMINAR_CLI);
  // A pinned save time makes images of one tree byte for byte the same.
  return RunCommand(arguments, {}, {"LC_ALL=" + locale, "SOURCE_DATE_EPOCH=1780000000"});
}

bool HasReaders() {
  for (const char* tool : {"isoinfo", "xorriso", "7z", "bsdtar"})
    if (RunCommand({"which", tool}).exitCode != 0) return false;
  return true;
}

// The tree of NameCases in a folder of its own.
class NamesTree : public testing::Test {
 protected:
  void SetUp() override {
    for (const NameCase& c : NameCases()) {
      if (c.folder) work_.File("src/" + c.onDisk + "/" + kInside, kInside);
      else work_.File("src/" + c.onDisk, c.label);
    }
  }

  // voluminar-cli make of the tree under the locale.
  fs::path Make(const Strings& options, const std::string& locale, const std::string& name = "made.iso") {
    const fs::path image = work_.Path() / name;
    Strings argv = {"make", "-o", image.string()};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back((work_.Path() / "src").string() + "/");
    const CommandResult made = Cli(argv, locale);
    EXPECT_EQ(made.exitCode, 0) << made.Describe();
    // The one name that is not UTF-8 is named once, as Joliet and UDF show it.
    EXPECT_NE(made.err.find("A name is not UTF-8 text; Joliet and UDF show each byte that is not as %XX"),
              std::string::npos)
        << made.err;
    EXPECT_NE(made.err.find("\n  /caf%E9.txt\n"), std::string::npos) << made.err;
    // So is the one name Joliet and UDF shorten.
    EXPECT_NE(made.err.find("warning: 1 Joliet name was shortened to 64 characters"), std::string::npos) << made.err;
    return image;
  }

  TempTree work_;
};

class PeerNames : public NamesTree, public testing::WithParamInterface<std::tuple<Way, const char*>> {
 protected:
  void SetUp() override {
    if (!HasReaders()) GTEST_SKIP() << "isoinfo, xorriso, 7z and bsdtar are needed (scripts/install-deps.sh)";
    NamesTree::SetUp();
  }

  // The image the way gives, every command under the locale.
  fs::path MakeImage(const Way& way, const std::string& locale) {
    const fs::path made = Make(way.makeOptions, locale);
    if (!way.convert) return made;
    const fs::path converted = work_.Path() / "converted.iso";
    const CommandResult convert = Cli({"convert", "--rebuild", made.string(), converted.string()}, locale);
    EXPECT_EQ(convert.exitCode, 0) << convert.Describe();
    return converted;
  }
};

std::string JolietOf(const NameCase& c, const Way& way) {
  return way.jolietLong && !c.jolietLong.empty() ? c.jolietLong : c.joliet;
}

TEST_P(PeerNames, EveryReaderShowsTheNames) {
  const auto& [way, locale] = GetParam();
  const fs::path image = MakeImage(way, locale);
  if (HasFailure()) return;
  const auto joliet = [&way](const NameCase& c) { return JolietOf(c, way); };
  const auto rockRidge = [](const NameCase& c) { return c.onDisk; };

  // The Joliet tree.
  const CommandResult isoinfoJ = RunReader({"isoinfo", "-J", "-l", "-i", image.string()});
  ASSERT_EQ(isoinfoJ.exitCode, 0) << isoinfoJ.Describe();
  EXPECT_EQ(NameDifferences(ExpectPaths([&](const NameCase& c) { return IsoinfoJolietName(joliet(c)); }),
                            KeysOf(ParseIsoinfoListing(isoinfoJ.out))),
            "")
      << "isoinfo -J";
  const CommandResult xorrisoJ =
      RunReader({"xorriso", "-read_fs", "norock", "-indev", image.string(), "-find", "/", "-exec", "lsdl"});
  ASSERT_EQ(xorrisoJ.exitCode, 0) << xorrisoJ.Describe();
  EXPECT_EQ(NameDifferences(ExpectPaths(joliet), KeysOf(ParseXorrisoListing(xorrisoJ.out))), "") << "xorriso, Joliet";

  // 7z reads UDF where there is one, else Joliet, never Rock Ridge; the UDF names are the
  // Joliet ones.
  const SevenZipListing sevenZip = SevenZipList(image);
  EXPECT_EQ(sevenZip.type, way.udf ? "Udf" : "Iso");
  EXPECT_EQ(NameDifferences(ExpectPaths(joliet), sevenZip.paths), "") << "7z";

  // bsdtar reads Rock Ridge where there is one, else Joliet.
  const Names bsdtar = way.rockRidge ? ExpectPaths([&](const NameCase& c) { return BsdtarEscaped(rockRidge(c)); })
                                     : ExpectPaths([&](const NameCase& c) { return LibarchiveComposed(joliet(c)); });
  EXPECT_EQ(NameDifferences(bsdtar, BsdtarList(image)), "") << "bsdtar";

  // The Rock Ridge tree: the bytes of the names on disk.
  if (way.rockRidge) {
    const CommandResult xorrisoR = RunReader({"xorriso", "-indev", image.string(), "-find", "/", "-exec", "lsdl"});
    ASSERT_EQ(xorrisoR.exitCode, 0) << xorrisoR.Describe();
    EXPECT_EQ(NameDifferences(ExpectPaths(rockRidge), KeysOf(ParseXorrisoListing(xorrisoR.out))), "")
        << "xorriso, Rock Ridge";
    const CommandResult isoinfoR = RunReader({"isoinfo", "-R", "-l", "-i", image.string()});
    ASSERT_EQ(isoinfoR.exitCode, 0) << isoinfoR.Describe();
    EXPECT_EQ(NameDifferences(ExpectPaths(rockRidge), KeysOf(ParseIsoinfoListing(isoinfoR.out))), "")
        << "isoinfo -R";
  }

  // Our own ls and extract, in the command's locale: Rock Ridge names where the image has
  // them (ls escaping the byte that is not UTF-8), else the Joliet ones.
  const CommandResult listed = Cli({"ls", image.string()}, locale);
  ASSERT_EQ(listed.exitCode, 0) << listed.Describe();
  const Strings lines = LinesOf(listed.out);
  const auto lsName = [&](const NameCase& c) {
    if (!way.rockRidge) return joliet(c);
    std::string name = c.onDisk;
    if (const std::size_t at = name.find('\xE9'); at != std::string::npos) name.replace(at, 1, "\\xe9");
    return name;
  };
  EXPECT_EQ(NameDifferences(ExpectPaths(lsName), Names(lines.begin(), lines.end())), "") << "ls";

  const fs::path folder = work_.Path() / "extracted";
  const CommandResult extracted = Cli({"extract", "-C", folder.string(), image.string()}, locale);
  ASSERT_EQ(extracted.exitCode, 0) << extracted.Describe();
  EXPECT_EQ(NameDifferences(way.rockRidge ? ExpectPaths(rockRidge) : ExpectPaths(joliet), KeysOf(ListFolder(folder))), "")
      << "extract";
  for (const NameCase& c : NameCases()) {
    const fs::path file = folder / (way.rockRidge ? c.onDisk : joliet(c));
    EXPECT_EQ(ReadWholeFile(c.folder ? file / kInside : file), c.folder ? kInside : c.label) << c.label;
  }
}

std::string ParamName(const testing::TestParamInfo<PeerNames::ParamType>& info) {
  std::string locale = std::get<1>(info.param);
  for (char& c : locale)
    if (c == '.' || c == '-') c = '_';
  return std::string(std::get<0>(info.param).label) + "_LC_ALL_" + locale;
}

INSTANTIATE_TEST_SUITE_P(Ways, PeerNames, testing::Combine(testing::ValuesIn(Ways()), testing::ValuesIn(kLocales)),
                         ParamName);

TEST_F(NamesTree, ImagesAreTheSameWhateverTheLocale) {
  for (const Strings& options : {Strings{}, Strings{"-R"}, Strings{"--udf"}}) {
    SCOPED_TRACE(options.empty() ? "make" : "make " + options.front());
    const std::string underC = ReadWholeFile(Make(options, "C", "c.iso"));
    const std::string underUtf8 = ReadWholeFile(Make(options, "C.UTF-8", "utf8.iso"));
    EXPECT_FALSE(underC.empty());
    EXPECT_TRUE(underC == underUtf8) << "the images differ";
  }
}

// Mounts an image read-only through a loop device for as long as it lives.
class LoopMount {
 public:
  LoopMount(const fs::path& image, const fs::path& where, const std::string& type, const std::string& options)
      : where_(where) {
    fs::create_directories(where);
    result_ = RunCommand({"mount", "-t", type, "-o", "loop,ro" + options, image.string(), where.string()});
  }
  ~LoopMount() {
    if (Mounted()) RunCommand({"umount", where_.string()});
  }
  LoopMount(const LoopMount&) = delete;
  LoopMount& operator=(const LoopMount&) = delete;

  bool Mounted() const { return result_.exitCode == 0; }
  const CommandResult& Result() const { return result_; }

 private:
  fs::path where_;
  CommandResult result_;
};

TEST_F(NamesTree, TheKernelShowsTheNames) {
  const struct {
    const char* label;
    Strings makeOptions;
    const char* type;
    const char* options;
    bool rockRidge;
  } cases[] = {
      {"Joliet", {}, "iso9660", ",norock,utf8", false},
      {"Rock Ridge", {"-R"}, "iso9660", "", true},
      {"UDF", {"--udf"}, "udf", ",utf8", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path image = Make(c.makeOptions, "C.UTF-8");
    const LoopMount mounted(image, work_.Path() / "mounted", c.type, c.options);
    if (!mounted.Mounted())
      GTEST_SKIP() << "mount -o loop does not work here as this user, so the kernel's readers are not checked: "
                   << mounted.Result().Describe();
    const Names expected = c.rockRidge ? ExpectPaths([](const NameCase& n) { return n.onDisk; })
                                       : ExpectPaths([](const NameCase& n) { return n.joliet; });
    EXPECT_EQ(NameDifferences(expected, KeysOf(ListFolder(work_.Path() / "mounted"))), "");
  }
}

}  // namespace
}  // namespace voluminar::test
