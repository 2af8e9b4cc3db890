// voluminar-cli run as a program, the way people and scripts run it.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "run_cli.h"
#include "support/deep_chain.h"
#include "support/temp_tree.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;
using test::RunCli;
using Strings = std::vector<std::string>;
constexpr auto npos = std::string::npos;

// ISO 9660 volume descriptors start at sector 16. With 2048-byte sectors the primary one is at
// byte 32,768 and the supplementary one, which Joliet uses, follows at 34,816.
constexpr std::size_t kPvd = 16 * 2048;
constexpr std::size_t kSvd = 17 * 2048;

// Returns fewer bytes than asked for when the file ends early, and an empty string when it cannot
// be opened. Cutting to gcount() keeps the zero bytes of the buffer from passing for file content.
std::string Bytes(const fs::path& file, std::size_t offset, std::size_t length) {
  std::ifstream in(file, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::string bytes(length, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(length));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// A descriptor text field: the text, then zero bytes.
std::string Field(const std::string& text, std::size_t width) {
  // Text longer than the width is cut to it.
  std::string field = text;
  field.resize(width, '\0');
  return field;
}

// Joliet text is big-endian, so a zero byte goes before each ASCII character: "MYDISC" fills 12
// bytes, and Field pads the other 20 of a 32-byte field. The braces append two characters; a
// string literal would end at the zero.
std::string Ucs2Field(const std::string& ascii, std::size_t width) {
  std::string field;
  for (char c : ascii) field += {'\0', c};
  return Field(field, width);
}

// What a reader others wrote sees in the image: one path a line.
std::string ListWithIsoinfo(const fs::path& image, bool joliet) {
  // Standard error is merged into the listing, so a complaint from isoinfo shows up in the message
  // of a failed check.
  const std::string command = "isoinfo -f " + std::string(joliet ? "-J " : "") + "-i '" + image.string() + "' 2>&1";
  // The pipe is closed with pclose on return. When popen gives null, the deleter is not run and
  // the loop below is skipped, which leaves the listing empty.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string listing;
  char buffer[4096];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) listing += buffer;
  return listing;
}

TEST(CliHelp, TopLevelListsCommandsAndMakeExplainsItsRules) {
  const auto top = RunCli({"--help"});
  EXPECT_EQ(top.status, 0);
  // 143 is 128 + 15, the status shells give for a program ended by SIGTERM.
  for (const char* topic : {"make", "--version", "COMMAND --help", "Ctrl-C", "SIGTERM", "SIGPIPE", "SIGXFSZ", "143"}) EXPECT_NE(top.out.find(topic), npos) << topic;

  const auto make = RunCli({"make", "--help"});
  EXPECT_EQ(make.status, 0);
  for (const char* topic : {"--output", ".iso", "disc.bin and disc.cue", "trailing slash", "--iso-level", "DOS 8.3",
                            "31 characters", "--joliet-long", "--no-joliet", "--volume-id", "--system-id",
                            "--volume-set-id", "--publisher", "--preparer", "--application", "--copyright-file",
                            "--abstract-file", "--bibliographic-file", "already exists", "status 3", "Examples"})
    EXPECT_NE(make.out.find(topic), npos) << topic;
}

TEST(CliHelp, VersionAndWrongCommandLines) {
  const auto version = RunCli({"--version"});
  EXPECT_EQ(version.status, 0);
  // rfind with position 0 can match only at the start, so this asks whether the output begins with
  // the program name.
  EXPECT_EQ(version.out.rfind("voluminar-cli ", 0), 0u) << version.out;

  // In order: no command, an unknown command, nothing to add, no output name, and an ISO level
  // that is not accepted. Each has to end with status 2 and some text on standard error.
  const Strings wrong[] = {
      {},
      {"frobnicate"},
      {"make", "-o", "x.iso"},
      {"make", "somefile"},
      {"make", "-o", "x.iso", "--iso-level", "3", "somefile"},
  };
  for (const Strings& arguments : wrong) {
    const auto result = RunCli(arguments);
    EXPECT_EQ(result.status, 2) << testing::PrintToString(arguments);
    EXPECT_FALSE(result.err.empty()) << testing::PrintToString(arguments);
  }
}

class CliMake : public ::testing::Test {
 protected:
  test::TempTree tree;
  // Joining keeps a trailing slash, so At("pics/") still asks for the contents of the folder and
  // not the folder itself.
  std::string At(const std::string& relative) const { return (tree.Path() / relative).string(); }
};

TEST_F(CliMake, PathThatCannotBeReadFailsNamingIt) {
  tree.File("here.txt", "x");
  tree.File("plain.txt", "y");
  // A missing file, a plain file written as if it were a folder, and a missing folder. here.txt is
  // readable and comes first on the command line, so one bad path is enough to stop the whole
  // image.
  const Strings cases[] = {{At("gone.txt")}, {At("plain.txt/")}, {At("gone/")}};
  for (const Strings& paths : cases) {
    Strings arguments{"make", "-o", At("out.iso"), At("here.txt")};
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    const auto result = RunCli(arguments);
    EXPECT_EQ(result.status, 1) << paths[0];
    EXPECT_NE(result.err.find("'" + paths[0] + "'"), npos) << result.err;
    EXPECT_FALSE(fs::exists(At("out.iso"))) << paths[0];
  }
}

TEST_F(CliMake, NameClashStopsBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    Strings files;
    Strings paths;
    std::string clash;
  };
  // Paths land in the image under their last name, so a/x and b/x both become x. "c/" adds what is
  // in c, whose x then meets the file from a. The message names the later arrival: README,
  // although Readme was there first.
  const Case cases[] = {
      {"a file name in two folders", {"a/x", "b/x"}, {"a/x", "b/x"}, "x"},
      {"names differing in letter case", {"a/Readme", "b/README"}, {"a/Readme", "b/README"}, "README"},
      {"a folder after a file", {"a/x", "b/x/inner"}, {"a/x", "b/x"}, "x"},
      {"a folder's contents after a file", {"a/x", "c/x"}, {"a/x", "c/"}, "x"},
      {"the same path twice", {"a/x"}, {"a/x", "a/x"}, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has its own tree because they disagree about the same path: b/x is a file in the
    // first and a folder in the third.
    test::TempTree local;
    for (const std::string& file : c.files) local.File(file, "data");
    const std::string image = (local.Path() / "out.iso").string();
    Strings arguments{"make", "-o", image};
    for (const std::string& path : c.paths) arguments.push_back((local.Path() / path).string());
    const auto result = RunCli(arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("File Name '" + c.clash + "' already exists."), npos) << result.err;
    EXPECT_FALSE(fs::exists(image));
  }
}

TEST_F(CliMake, OptionsReachTheVolumeDescriptors) {
  tree.File("in/readme.txt", "hello");
  const auto result = RunCli({"make", "-o", At("out.iso"), "--volume-id", "MYDISC", "--system-id", "LINUX",
                              "--publisher", "Jane Doe", "--copyright-file", "COPYING.TXT", "--no-joliet",
                              At("in/readme.txt")});
  ASSERT_EQ(result.status, 0) << result.err;
  const fs::path image = At("out.iso");
  EXPECT_EQ(Bytes(image, kPvd + 40, 32), Field("MYDISC", 32));
  EXPECT_EQ(Bytes(image, kPvd + 8, 32), Field("LINUX", 32));
  EXPECT_EQ(Bytes(image, kPvd + 318, 128), Field("Jane Doe", 128));
  EXPECT_EQ(Bytes(image, kPvd + 702, 37), Field("COPYING.TXT", 37));
  EXPECT_EQ(Bytes(image, kPvd + 574, 128), Field("Voluminar", 128)) << "a text not given keeps its default";
  EXPECT_EQ(Bytes(image, kSvd + 40, 32), Ucs2Field("MYDISC", 32));
  // The second descriptor is still written with --no-joliet, and its volume id is still two bytes
  // a character. Readers know Joliet by the escape sequence at byte 88, so clearing that is what
  // hides it.
  EXPECT_EQ(Bytes(image, kSvd + 88, 3), std::string(3, '\0')) << "--no-joliet clears the escape sequence";
}

TEST_F(CliMake, TheBootEmulationCanBeChosen) {
  tree.File("in/readme.txt", "hello");
  // 1,474,560 bytes is one of the three floppy sizes, so the run without an emulation flag gets
  // media type 2, a 1.44 MB floppy. In the El Torito catalog 0 means no emulation and 4 a hard
  // disk.
  tree.File("floppy.img", std::string(1474560, '\x90'));
  tree.File("odd.img", std::string(5000, '\x90'));
  const struct {
    const char* flags;
    const char* image;
    int status;
    char mediaType;  // in the catalog's default entry
    const char* error;
  } cases[] = {
      {"", "floppy.img", 0, 2, ""},
      {"--no-emulation", "floppy.img", 0, 0, ""},
      {"--hard-disk", "floppy.img", 0, 4, ""},
      {"--floppy", "odd.img", 1, 0, "is 5000 bytes; an emulated floppy is 1,228,800, 1,474,560 or 2,949,120 bytes."},
      {"--floppy --hard-disk", "floppy.img", 2, 0, "excludes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    // The image of the case before has to go, or a failing case would find it and look as if it
    // had written one.
    fs::remove(At("boot.iso"));
    Strings arguments{"make", "-o", At("boot.iso"), "--boot", At(c.image)};
    // Splits the flags at single spaces. For "--floppy --hard-disk" the first space is at 8, which
    // gives "--floppy"; the next search starts at 9, finds no space and takes the rest up to 20.
    for (std::size_t at = 0, end; at < std::string(c.flags).size(); at = end + 1) {
      end = std::string(c.flags).find(' ', at);
      if (end == npos) end = std::string(c.flags).size();
      arguments.push_back(std::string(c.flags).substr(at, end - at));
    }
    arguments.push_back(At("in/readme.txt"));
    const auto result = RunCli(arguments);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_NE(result.err.find(c.error), npos) << result.err;
    // The boot catalog is in sector 20. Its first 32 bytes are the validation entry, and the
    // default entry after it has the media type in its second byte, hence 33.
    if (c.status == 0) EXPECT_EQ(Bytes(At("boot.iso"), 20 * 2048 + 33, 1), std::string(1, c.mediaType));
    else EXPECT_FALSE(fs::exists(At("boot.iso")));
  }
  // The emulation is the boot image's: without --boot there is none to choose.
  const auto alone = RunCli({"make", "-o", At("boot.iso"), "--floppy", At("in/readme.txt")});
  EXPECT_EQ(alone.status, 2) << alone.err;
  EXPECT_NE(alone.err.find("--boot"), npos) << alone.err;
}

TEST_F(CliMake, DefaultsAndCueOutput) {
  tree.File("in/readme.txt", "hello");
  const auto result = RunCli({"make", "-o", At("disc.cue"), At("in/readme.txt")});
  ASSERT_EQ(result.status, 0) << result.err;
  ASSERT_TRUE(fs::exists(At("disc.bin")));
  ASSERT_TRUE(fs::exists(At("disc.cue")));
  EXPECT_EQ(fs::file_size(At("disc.bin")) % 2048, 0u);
  // No --publisher was given, so the descriptor carries the default text.
  EXPECT_EQ(Bytes(At("disc.bin"), kPvd + 318, 128), Field("Your Company", 128));
  // "%/@" is the escape sequence of Joliet level 1; finding it shows that Joliet is on unless
  // switched off.
  EXPECT_EQ(Bytes(At("disc.bin"), kSvd + 88, 3), "%/@");
  // 4096 is only an upper limit: Bytes returns the whole sheet when it is shorter.
  const std::string sheet = Bytes(At("disc.cue"), 0, 4096);
  EXPECT_NE(sheet.find("disc.bin"), npos) << sheet;
  EXPECT_NE(sheet.find("MODE1/2048"), npos) << sheet;
}

TEST_F(CliMake, AnImageIsNotWrittenOverAFileItHolds) {
  const struct {
    const char* output;
    const char* held;
  } cases[] = {{"dir/out.iso", "dir/out.iso"}, {"dir/out.cue", "dir/out.bin"}, {"dir/out.cue", "dir/out.cue"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output + std::string(" holding ") + c.held);
    test::TempTree local;
    local.File("dir/a.txt", "a");
    const fs::path held = local.File(c.held, "an older image");
    const auto result = RunCli({"make", "-o", (local.Path() / c.output).string(), (local.Path() / "dir/").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("'" + held.string() + "' is to be written, but it is also one of the files added"), npos)
        << result.err;
    // The old text has 14 bytes. Asking for 100 also catches a file that has grown.
    EXPECT_EQ(Bytes(held, 0, 100), "an older image");
  }
}

TEST_F(CliMake, CtrlCDuringTheSaveLeavesNoImage) {
  // Sparse: read quickly, yet long enough to write that the Ctrl-C lands in the middle.
  const fs::path big = tree.Path() / "big.bin";
  // resize_file needs an existing file, so an empty one is made first and then stretched to
  // 268,435,456 bytes.
  std::ofstream(big, std::ios::binary).close();
  fs::resize_file(big, 256u << 20);
  for (const char* output : {"out.iso", "out.cue"}) {
    SCOPED_TRACE(output);
    // The second argument is the progress text at which the run is interrupted. By then the
    // preparation is at 100% and the save comes next. Status 130 is 128 + 2, for SIGINT.
    const auto result = RunCli({"make", "-o", At(output), big.string()},
                               "Preparing data for CDFS file system ... 100%\n");
    EXPECT_EQ(result.status, 130) << result.err;
    EXPECT_NE(result.err.find("no image was written"), npos) << result.err;
    // All three names are checked for both outputs, so neither half of a .bin and .cue pair may
    // stay behind.
    EXPECT_FALSE(fs::exists(At("out.iso")));
    EXPECT_FALSE(fs::exists(At("out.bin")));
    EXPECT_FALSE(fs::exists(At("out.cue")));
  }
}

TEST_F(CliMake, FoldersThatCannotBeReadAreNamedOnceAndTheImageIsStillWritten) {
  tree.File("in/top.txt", "t");
  const test::DeepChain beyondPathMax(tree.Folder("in/deep"));
  ASSERT_TRUE(beyondPathMax.Made());
  // The folder is given once as itself and once by its contents. The warning names the path on
  // disk, so it reads the same both times.
  for (const std::string& path : {At("in"), At("in/")}) {
    SCOPED_TRACE(path);
    fs::remove(At("out.iso"));
    const auto result = RunCli({"make", "-o", At("out.iso"), path});
    // Status 3 tells a script that an image exists but is not complete, unlike 1, where there is
    // none.
    EXPECT_EQ(result.status, 3) << result.err;
    EXPECT_NE(result.err.find("warning: A folder could not be read; it is empty in the image:\n  " + At("in/deep/")),
              npos)
        << result.err;
    // The chain's long names are shortened too, which has a warning of its own.
    EXPECT_EQ(result.err.find("could not be read"), result.err.rfind("could not be read")) << "one warning\n" << result.err;
    EXPECT_EQ(result.err.find("error:"), npos) << result.err;
    EXPECT_GT(fs::file_size(At("out.iso")), 0u);
  }
}

TEST_F(CliMake, ReadersSeeThePathsAsGivenAndTheChosenNameLevels) {
  if (std::system("command -v isoinfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "isoinfo (genisoimage) is not installed";
  // With ".txt" the name has 84 characters, more than the 64 that plain Joliet allows, so it is
  // seen whole only with --joliet-long.
  const std::string longName(80, 'n');
  tree.File("docs/a.txt", "a");
  tree.File("notes-for-later.txt", "n");
  tree.File("pics/x.png", "x");
  tree.File("pics/" + longName + ".txt", "l");

  struct Case {
    Strings options;
    bool joliet;
    Strings seen;
    Strings unseen;
  };
  // pics/ is given with a slash, so x.png sits in the root and no /pics may appear. The default
  // ISO level shortens notes-for-later.txt to an 8.3 name; level 2 leaves its 19 characters alone.
  // The search is for a part of the listing, so a version suffix after a name does no harm.
  const Case cases[] = {
      {{}, true, {"/docs/a.txt", "/notes-for-later.txt", "/x.png"}, {"/pics", longName}},
      {{}, false, {"/DOCS/A.TXT"}, {"NOTES-FOR-LATER.TXT"}},
      {{"--iso-level", "2"}, false, {"/NOTES-FOR-LATER.TXT"}, {}},
      {{"--joliet-long"}, true, {"/" + longName + ".txt"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options) + (c.joliet ? " Joliet" : " ISO 9660"));
    Strings arguments{"make", "-o", At("out.iso")};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.insert(arguments.end(), {At("docs"), At("notes-for-later.txt"), At("pics/")});
    const auto result = RunCli(arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string listing = ListWithIsoinfo(At("out.iso"), c.joliet);
    for (const std::string& path : c.seen) EXPECT_NE(listing.find(path), npos) << path << "\n" << listing;
    for (const std::string& path : c.unseen) EXPECT_EQ(listing.find(path), npos) << path << "\n" << listing;
  }
}

}  // namespace
}  // namespace voluminar
