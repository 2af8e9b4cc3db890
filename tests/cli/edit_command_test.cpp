// edit on images ours and genisoimage's, read back by xorriso, 7z and bsdtar; and the edits
// refused before anything is written.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run_cli.h"
#include "support/image_fixtures.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;
using test::Listing;
using test::RunCli;
// Makes images of one small tree with several programs, applies `edit` to them through RunCli, and
// compares what other readers then find with a listing worked out in the test. Sources says how
// each image is made and which entries it has beyond kOriginal; a case states what its operations
// add and take away. Boot entries are compared before and after. The refusal test turns this
// round: input and output must be untouched, whether or not -o is given.
constexpr auto npos = std::string::npos;

// What bsdtar tf lists: paths from the root, without a folder's trailing '/'.
std::set<std::string> BsdtarPaths(const fs::path& image) {
  const test::CommandResult listed = test::RunCommand({"bsdtar", "tf", image.string()}, {}, {"LC_ALL=C.UTF-8"});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  std::set<std::string> paths;
  std::istringstream lines(listed.out);
  // Brings each line to the form of a Listing path: "./sub/deeper/" becomes "/sub/deeper". The
  // slashes go first, so the root's "./" shrinks to "." and is dropped by the last check.
  for (std::string line; std::getline(lines, line);) {
    while (!line.empty() && line.back() == '/') line.pop_back();
    if (line.rfind("./", 0) == 0) line.erase(0, 2);
    if (!line.empty() && line != ".") paths.insert("/" + line);
  }
  return paths;
}

// Drops sizes and folder flags, because BsdtarPaths gives names only.
std::set<std::string> PathsOf(const Listing& listing) {
  std::set<std::string> paths;
  for (const auto& [path, entry] : listing) paths.insert(path);
  return paths;
}

class CliEditTest : public ::testing::Test {
 protected:
  test::TempTree tree;

  // The sizes of these files appear as numbers in kOriginal and in the cases: 3, 5 and 1 bytes
  // under src, 6 for note.txt, 2 and 3 in pack. Changing a text here means changing them there.
  void SetUp() override {
    tree.File("src/a.txt", "aaa");
    tree.File("src/sub/b.txt", "bbbbb");
    tree.File("src/sub/deeper/c.txt", "c");
    tree.File("local/note.txt", "a note");
    tree.File("local/pack/p1.txt", "p1");
    tree.File("local/pack/p2.txt", "p22");
    tree.FileOfSize("bootfiles/boot/loader.bin", 10000);
    tree.FileOfSize("bootfiles/boot/efi.img", 65536);
  }
  std::string At(const std::string& relative) const { return (tree.Path() / relative).string(); }

  // The images every edit is tried on: Rock Ridge and Joliet, volume label ORIG, the tree of
  // src and what extra lists.
  struct Source {
    const char* name;
    // A plain function pointer can hold these makers because they are static; the running test is
    // passed in so that they can reach its tree through At.
    void (*make)(const CliEditTest&, const std::string& image);
    Listing extra;
    bool udf = false;
  };
  static void MadeByGenisoimage(const CliEditTest& self, const std::string& image) {
    test::Genisoimage({"-J", "-R", "-V", "ORIG"}, self.At("src"), image);
  }
  static void MadeByUs(const CliEditTest& self, const std::string& image) {
    // The trailing slash puts the contents of src in the root; without it the folder itself would
    // go in and the paths would not match kOriginal.
    const test::CliResult made = RunCli({"make", "-R", "--volume-id", "ORIG", "-o", image, self.At("src") + "/"});
    // ASSERT returns from this helper only. The calling test records the failure but goes on.
    ASSERT_EQ(made.status, 0) << made.err;
  }
  // BIOS and UEFI entries whose boot images are files of the tree, as distributions make them.
  static void MadeByXorrisoBootable(const CliEditTest& self, const std::string& image) {
    // -eltorito-alt-boot closes the BIOS entry, so that the options after it describe the UEFI
    // one. The load size of 4 means 512-byte sectors, 2048 bytes. -boot-info-table writes into
    // loader.bin within the image and leaves its length at 10000, which is why the listing can
    // state that size.
    const test::CommandResult made = test::RunCommand(
        {"xorriso", "-as", "mkisofs", "-quiet", "-R", "-J", "-V", "ORIG", "-o", image, "-b", "boot/loader.bin",
         "-no-emul-boot", "-boot-load-size", "4", "-boot-info-table", "-eltorito-alt-boot", "-e", "boot/efi.img",
         "-no-emul-boot", self.At("src"), self.At("bootfiles")});
    ASSERT_EQ(made.exitCode, 0) << made.Describe();
  }
  // UDF bridges: the same tree in UDF beside ISO 9660 and Joliet.
  static void MadeByGenisoimageWithUdf(const CliEditTest& self, const std::string& image) {
    test::Genisoimage({"-J", "-R", "-udf", "-V", "ORIG"}, self.At("src"), image);
  }
  static void MadeByUsWithUdf(const CliEditTest& self, const std::string& image) {
    const test::CliResult made =
        RunCli({"make", "-R", "--udf", "--volume-id", "ORIG", "-o", image, self.At("src") + "/"});
    ASSERT_EQ(made.status, 0) << made.err;
  }
  // The third field holds what a maker adds to the tree of src. For xorriso that includes
  // /boot.catalog, one 2048-byte block, which it makes although no option names it. A new source
  // needs its additions here, or the comparisons with kOriginal fail.
  static std::vector<Source> Sources() {
    return {{"genisoimage -J -R", MadeByGenisoimage, {}},
            {"make -R", MadeByUs, {}},
            {"xorriso -R -J, BIOS and UEFI",
             MadeByXorrisoBootable,
             {{"/boot", {true, 0}},
              {"/boot/loader.bin", {false, 10000}},
              {"/boot/efi.img", {false, 65536}},
              {"/boot.catalog", {false, 2048}}}},
            {"genisoimage -J -R -udf", MadeByGenisoimageWithUdf, {}, true},
            {"make -R --udf", MadeByUsWithUdf, {}, true}};
  }
};

// The boot entry lines of xorriso -report_el_torito plain, with the boot image's file where
// it is one; withLba false leaves out the block an entry names, which moves with the tree.
std::string BootEntries(const std::string& image, bool withLba = true) {
  const test::CommandResult report =
      test::RunCommand({"xorriso", "-indev", image, "-report_el_torito", "plain"}, {}, {"LC_ALL=C.UTF-8"});
  EXPECT_EQ(report.exitCode, 0) << report.err;
  std::string entries;
  std::istringstream lines(report.out);
  for (std::string line; std::getline(lines, line);) {
    const bool entry = line.rfind("El Torito boot img", 0) == 0;
    // Besides the entries, the lines with the block counts and paths of the images are kept, so a
    // comparison without LBA still notices a boot image that changed its size or its file.
    if (!entry && line.rfind("El Torito img blks", 0) != 0 && line.rfind("El Torito img path", 0) != 0) continue;
    // Cuts back to the last character that is neither digit nor blank, which takes more than the
    // LBA: a line ending in "0x00 4 35" is left ending in "0x", without the load size too.
    if (entry && !withLba) line.erase(line.find_last_not_of(" 0123456789") + 1);
    entries += line + "\n";
  }
  return entries;
}

// What 7z extracts from the UDF tree of image.
Listing SevenZipUdfListing(const fs::path& image, const fs::path& folder) {
  // Files from an earlier extraction would otherwise be counted as part of this image.
  fs::remove_all(folder);
  const test::CommandResult extracted =
      test::RunCommand({"7z", "x", "-tudf", "-y", "-bd", "-o" + folder.string(), image.string()});
  EXPECT_EQ(extracted.exitCode, 0) << extracted.Describe();
  return test::FolderListing(folder);
}

// The tree of src as a listing: true marks a folder, whose size is given as 0.
const Listing kOriginal = {
    {"/a.txt", {false, 3}},           {"/sub", {true, 0}},         {"/sub/b.txt", {false, 5}},
    {"/sub/deeper", {true, 0}},       {"/sub/deeper/c.txt", {false, 1}},
};

TEST_F(CliEditTest, OperationsInOrderGiveTheTreeOtherReadersList) {
  struct Case {
    std::vector<std::string> operations;
    Listing added;           // entries the edit adds to kOriginal
    std::set<std::string> gone;  // entries of kOriginal it takes away
  };
  const std::string note = At("local/note.txt");
  const std::string pack = At("local/pack");
  // Paths are looked up without regard to case, as the removal of "/A.TXT" shows, yet renaming
  // /a.txt to A.txt is no clash with itself. Each case needs at least an option and its value,
  // because the label reads operations[1].
  const std::vector<Case> cases = {
      {{"--add", note}, {{"/note.txt", {false, 6}}}, {}},
      {{"--add", note + "=/sub/deeper"}, {{"/sub/deeper/note.txt", {false, 6}}}, {}},
      {{"--add", pack}, {{"/pack", {true, 0}}, {"/pack/p1.txt", {false, 2}}, {"/pack/p2.txt", {false, 3}}}, {}},
      {{"--add", pack + "/=/sub"}, {{"/sub/p1.txt", {false, 2}}, {"/sub/p2.txt", {false, 3}}}, {}},
      {{"--mkdir", "/new", "--add", note + "=/new"}, {{"/new", {true, 0}}, {"/new/note.txt", {false, 6}}}, {}},
      {{"--remove", "/sub/deeper"}, {}, {"/sub/deeper", "/sub/deeper/c.txt"}},
      {{"--remove", "/A.TXT"}, {}, {"/a.txt"}},
      {{"--rename", "/sub=renamed"},
       {{"/renamed", {true, 0}}, {"/renamed/b.txt", {false, 5}}, {"/renamed/deeper", {true, 0}},
        {"/renamed/deeper/c.txt", {false, 1}}},
       {"/sub", "/sub/b.txt", "/sub/deeper", "/sub/deeper/c.txt"}},
      {{"--rename", "/a.txt=A.txt"}, {{"/A.txt", {false, 3}}}, {"/a.txt"}},
      {{"--move", "/sub/deeper=/"}, {{"/deeper", {true, 0}}, {"/deeper/c.txt", {false, 1}}},
       {"/sub/deeper", "/sub/deeper/c.txt"}},
      // Each operation sees what the ones before it made: the name freed by the remove is taken.
      {{"--remove", "/a.txt", "--rename", "/sub/b.txt=a.txt", "--move", "/sub/a.txt=/"}, {}, {"/sub/b.txt"}},
  };
  for (const Source& source : Sources()) {
    const std::string image = At("in.iso");
    source.make(*this, image);
    // Taken before the edits, and without LBA, since a changed tree may move the boot images to
    // other blocks. No operation touches the boot files, so the remaining text must stay equal.
    const std::string entries = BootEntries(image, false);
    for (const Case& c : cases) {
      std::vector<std::string> arguments = {"edit", image, "-o", At("out.iso")};
      // Each case edits the unchanged in.iso into out.iso, so cases do not build on one another.
      arguments.insert(arguments.end(), c.operations.begin(), c.operations.end());
      const test::CliResult edited = RunCli(arguments);
      const std::string label = std::string(source.name) + ": " + c.operations.front() + " " + c.operations[1];
      ASSERT_EQ(edited.status, 0) << label << "\n" << edited.err;

      // Entries gone are erased from the source's full listing before the added ones go in. The
      // remove, rename and move case is the only one with six words: /a.txt stays in the listing,
      // but now it is the former /sub/b.txt with its 5 bytes, so its size is set apart.
      Listing expected = kOriginal;
      expected.insert(source.extra.begin(), source.extra.end());
      for (const std::string& path : c.gone) expected.erase(path);
      for (const auto& [path, entry] : c.added) expected[path] = entry;
      // a.txt's 3 bytes under its new name in the last case.
      if (c.operations.size() == 6) expected["/a.txt"] = {false, 5};
      EXPECT_EQ(test::XorrisoListing(At("out.iso"), true), expected) << label;
      const fs::path extracted = At("7z");
      fs::remove_all(extracted);
      test::SevenZipExtract(At("out.iso"), extracted);
      // 7z shows a bootable image's boot images in a folder of its own, beside the tree.
      fs::remove_all(extracted / "[BOOT]");
      EXPECT_EQ(test::FolderListing(extracted), expected) << label;
      EXPECT_EQ(BsdtarPaths(At("out.iso")), PathsOf(expected)) << label;
      // On a bridge the UDF tree is separate from the ones read above, so an edit could reach
      // those and miss this one.
      if (source.udf) {
        EXPECT_EQ(SevenZipUdfListing(At("out.iso"), At("7z-udf")), expected) << label;
      }
      EXPECT_EQ(BootEntries(At("out.iso"), false), entries) << label;
    }
  }
}

TEST_F(CliEditTest, KeepsVolumeTextsAndFileSystemsUnlessAnOptionChangesThem) {
  for (const Source& source : Sources()) {
    source.make(*this, At("in.iso"));
    const test::CliResult kept = RunCli({"edit", At("in.iso"), "-o", At("kept.iso"), "--add", At("local/note.txt")});
    ASSERT_EQ(kept.status, 0) << kept.err;
    const test::CliResult keptInfo = RunCli({"info", At("kept.iso")});
    // Without UDF the newline pins Joliet as the last name, so a file system added by the edit
    // fails the check.
    const std::string fileSystems = std::string("File systems:    ISO 9660, Rock Ridge, Joliet") + (source.udf ? ", UDF" : "\n");
    EXPECT_NE(keptInfo.out.find(fileSystems), npos) << source.name << keptInfo.out;
    EXPECT_NE(keptInfo.out.find("Volume identifier:      ORIG\n"), npos) << source.name << keptInfo.out;

    // No operation is given: changed options alone are enough for an edit. --udf is given for the
    // bridges too, where it must not take the UDF away.
    const test::CliResult changed =
        RunCli({"edit", At("in.iso"), "-o", At("changed.iso"), "--volume-id", "EDITED", "--udf"});
    ASSERT_EQ(changed.status, 0) << changed.err;
    const test::CliResult changedInfo = RunCli({"info", At("changed.iso")});
    EXPECT_NE(changedInfo.out.find("Volume identifier:      EDITED\n"), npos) << source.name << changedInfo.out;
    EXPECT_NE(changedInfo.out.find("UDF"), npos) << source.name << changedInfo.out;
  }
}

TEST_F(CliEditTest, KeepsTheBootEntryUnlessToldOtherwise) {
  // The size makes it a 1.44 MB floppy, which xorriso reports as fd1.4.
  tree.FileOfSize("floppy.img", 1474560);
  const test::CliResult made = RunCli({"make", "-o", At("in.iso"), "--boot", At("floppy.img"), At("src") + "/"});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string entries = BootEntries(At("in.iso"));
  ASSERT_NE(entries.find("BIOS  y  fd1.4"), npos) << entries;

  const test::CliResult kept = RunCli({"edit", At("in.iso"), "-o", At("kept.iso"), "--add", At("local/note.txt")});
  ASSERT_EQ(kept.status, 0) << kept.err;
  // Here the LBA is compared as well, so adding a file must leave the boot image at the block it
  // had.
  EXPECT_EQ(BootEntries(At("kept.iso")), entries);

  const test::CliResult dropped = RunCli({"edit", At("in.iso"), "-o", At("plain.iso"), "--no-boot"});
  ASSERT_EQ(dropped.status, 0) << dropped.err;
  EXPECT_EQ(BootEntries(At("plain.iso")), "");
}

TEST_F(CliEditTest, SavesOverTheImageWithoutOutput) {
  MadeByUs(*this, At("in.iso"));
  const test::CliResult edited = RunCli({"edit", At("in.iso"), "--remove", "/sub"});
  ASSERT_EQ(edited.status, 0) << edited.err;
  // Removing a folder takes its whole subtree, so only a.txt is left of the five entries.
  EXPECT_EQ(test::XorrisoListing(At("in.iso"), true), (Listing{{"/a.txt", {false, 3}}}));
}

TEST_F(CliEditTest, RefusesAnOperationItCannotMakeAndWritesNothing) {
  struct Case {
    std::vector<std::string> operations;
    std::string message;
  };
  const std::string note = At("local/note.txt");
  // Operations are checked in the order given: adding to /new fails although a later --mkdir would
  // make it. Names clash without regard to case, so "/SUB" is refused because of "sub". Paths
  // built by At appear in some messages, which is why the table is made inside the test.
  const std::vector<Case> cases = {
      {{"--remove", "/nothing"}, "--remove '/nothing': '/nothing' is not in the image"},
      {{"--remove", "/"}, "--remove '/': the root folder cannot be changed that way"},
      {{"--add", At("local/absent.txt")}, "cannot add '" + At("local/absent.txt") + "'"},
      {{"--add", note + "=/a.txt"}, "'/a.txt' is a file, not a folder"},
      {{"--add", note + "=/new", "--mkdir", "/new"}, "--add '" + note + "=/new': '/new' is not in the image"},
      {{"--add", At("src/a.txt")}, "File Name 'a.txt' already exists."},
      {{"--mkdir", "/SUB"}, "File Name 'SUB' already exists."},
      {{"--mkdir", "/no/such"}, "--mkdir '/no/such': '/no' is not in the image"},
      {{"--rename", "/a.txt=sub"}, "File Name 'sub' already exists."},
      {{"--rename", "/a.txt=x/y"}, "--rename '/a.txt=x/y': 'x/y' is not a valid file name."},
      {{"--rename", "/a.txt"}, "--rename '/a.txt': give it as /PATH=NEWNAME"},
      {{"--move", "/sub=/sub/deeper"}, "--move '/sub=/sub/deeper': a folder cannot move into itself"},
      {{"--move", "/sub/b.txt=/a.txt"}, "'/a.txt' is a file, not a folder"},
      {{"--move", "/sub/deeper=/sub"}, "it is in '/sub' already"},
      {{"--mkdir", "/deeper", "--move", "/sub/deeper=/"}, "File Name 'deeper' already exists."},
      // A later failure undoes nothing written: the first operations were made in memory only.
      {{"--remove", "/a.txt", "--remove", "/a.txt"}, "--remove '/a.txt': '/a.txt' is not in the image"},
  };
  // One image serves all cases. That works only as long as no refusal changes it, which the byte
  // comparison in the loop checks each time.
  MadeByUs(*this, At("in.iso"));
  const std::string before = test::ReadFileBytes(At("in.iso"));
  for (const Case& c : cases) {
    // Each case runs with an output file and then in place, where a failed edit could damage the
    // only copy of the image.
    for (const bool inPlace : {false, true}) {
      std::vector<std::string> arguments = {"edit", At("in.iso")};
      if (!inPlace) arguments.insert(arguments.end(), {"-o", At("out.iso")});
      arguments.insert(arguments.end(), c.operations.begin(), c.operations.end());
      const test::CliResult refused = RunCli(arguments);
      EXPECT_EQ(refused.status, 1) << c.operations[1];
      EXPECT_NE(refused.err.find(c.message), npos) << c.message << "\n" << refused.err;
      EXPECT_NE(refused.err.find("no image was written"), npos) << refused.err;
      // out.iso is never removed between cases, so once a refusal wrote it, the cases after it
      // would fail here too; the first failure is the one to look at.
      EXPECT_FALSE(fs::exists(At("out.iso"))) << c.operations[1];
      EXPECT_EQ(test::ReadFileBytes(At("in.iso")), before) << c.operations[1];
    }
  }
}

}  // namespace
}  // namespace voluminar
