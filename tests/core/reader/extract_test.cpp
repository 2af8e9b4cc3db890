/*
 * Extracts files and folders from opened disc images into temporary folders and checks what lands
 * on disk, what the user is asked or told, and what the calls return. A test first builds an
 * image, either crafted record by record or made by an outside tool, and opens it in the fixture's
 * project. It then extracts through ExtractTree or ExtractFile, or runs an Extraction directly
 * where the tally's counts matter. Questions and messages go to the scripted interaction, which
 * supplies prepared answers and keeps the boxes for comparison. Nodes are looked up in the
 * project's current tree, so an image has to be open before Node is used.
 */
#include "core/reader/extract.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "core/model/cindervale.h"
#include "support/crafted_iso.h"
#include "support/image_fixtures.h"
#include "support/scripted_interaction.h"
#include "support/temp_tree.h"
#include "support/time_zone.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;
using test::Box;
using test::CraftedEntry;

// The project is built with a reference to the interaction, so interaction must stay declared
// before it: members are constructed in this order and destroyed in reverse.
class ExtractTest : public ::testing::Test {
 protected:
  test::ScriptedInteraction interaction;
  TCindervale project{interaction};
  test::TempTree tree;

  fs::path At(const std::string& relative) const { return tree.Path() / relative; }

  // A truncateTo of 0 keeps the whole image; a smaller size than the image cuts bytes off its end.
  // The image goes to the same name each time, so a second call in one test overwrites the first
  // file. A failed ASSERT here returns from this helper, not from the test that called it.
  void OpenCrafted(const std::vector<CraftedEntry>& root, uint64_t truncateTo = 0) {
    std::string image = test::CraftIso(root);
    if (truncateTo > 0) image.resize(truncateTo);
    test::WriteFileBytes(At("crafted.iso"), image);
    ASSERT_TRUE(project.OpenImage(At("crafted.iso").string()));
  }
  // The tool packs the folder "src", so a test has to fill that folder before calling this.
  void OpenMadeBy(void (*tool)(const std::vector<std::string>&, const fs::path&, const fs::path&),
                  const std::vector<std::string>& options) {
    tool(options, At("src"), At("made.iso"));
    ASSERT_TRUE(project.OpenImage(At("made.iso").string()));
  }
  TDirRec* Node(const std::string& path) const { return test::FindNode(project, path); }
  // Everything below folder, links included, as paths relative to it.
  static std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> entries;
    // The iterator does not descend into links to folders, so such a link shows up as one entry
    // with "@" and nothing below it. Its order is unspecified, hence the sort. It throws if the
    // folder is missing, so a test that lists a folder also relies on its having been made.
    for (const auto& item : fs::recursive_directory_iterator(folder))
      entries.push_back(fs::relative(item.path(), folder).string() + (item.is_symlink() ? "@" : ""));
    std::sort(entries.begin(), entries.end());
    return entries;
  }
  static std::string Read(const fs::path& file) { return test::ReadFileBytes(file); }
};

CraftedEntry File(const std::string& name, const std::string& data) { return test::CraftedFile(name, data); }
CraftedEntry Folder(const std::string& name, std::vector<CraftedEntry> children) {
  return test::CraftedFolder(name, std::move(children));
}

TEST_F(ExtractTest, TreesOtherToolsMadeComeOutByteForByte) {
  test::MakeSampleTree(At("src"));
  test::MakeDeepTree(At("src"), 5);
  // Whole chunks of our copy, then one byte.
  std::string chunks((192u << 10) + 1, 'z');
  // The odd byte differs from the filler, so a copy that drops the tail or repeats an earlier byte
  // in its place fails the comparison.
  chunks.back() = 'e';
  test::WriteFileBytes(At("src/chunks.bin"), chunks);

  struct Case {
    const char* name;
    void (*tool)(const std::vector<std::string>&, const fs::path&, const fs::path&);
    std::vector<std::string> options;
  } cases[] = {
      {"genisoimage -J", test::Genisoimage, {"-J"}},
      // 7z takes the Joliet tree; xorriso's Rock Ridge names would differ from it ("notes;1").
      {"xorriso -J", test::XorrisoMkisofs, {"--norock", "-J"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both folders are emptied between tools. Files left from the first round would raise
    // overwrite questions in mode 0 and could hide an entry that the second round failed to write.
    fs::remove_all(At("out"));
    fs::remove_all(At("seen"));
    OpenMadeBy(c.tool, c.options);
    EXPECT_TRUE(project.ExtractTree(project.Root(), At("out").string(), 0));
    test::SevenZipExtract(At("made.iso"), At("seen"));
    EXPECT_EQ(test::CompareFolders(At("seen"), At("out")), "");
    EXPECT_TRUE(interaction.boxes.empty());
  }
}

TEST_F(ExtractTest, RawSectorsGiveTheSameBytes) {
  test::MakeSampleTree(At("src"), true);
  test::Genisoimage({"-J"}, At("src"), At("plain.iso"));
  // The same blocks are wrapped into 2352-byte sectors, so the plain image remains a valid
  // reference: 7z reads that one below while the project reads the raw one.
  test::WriteSectors(At("raw.bin"), 0, test::SectorFormat::Mode1Raw, Read(At("plain.iso")));
  ASSERT_TRUE(project.OpenImage(At("raw.bin").string()));
  // Without this check the comparison could pass with the image having been taken for one of plain
  // 2048-byte sectors.
  ASSERT_EQ(project.FSectorSize, 2352);
  EXPECT_TRUE(project.ExtractTree(project.Root(), At("out").string(), 0));
  test::SevenZipExtract(At("plain.iso"), At("seen"));
  EXPECT_EQ(test::CompareFolders(At("seen"), At("out")), "");
}

TEST_F(ExtractTest, VersionOneIsStrippedFromFilesOnly) {
  // The cases mark the limits of the rule: ";2" stays, a folder keeps its ";1", and a file named
  // just ";1" stays whole because stripping it would leave no name.
  OpenCrafted({File("README.TXT;1", "r"), File("DATA.BIN;2", "d"), File(";1", "s"), File("X;1", "x"),
               Folder("DIR;1", {File("IN.TXT;1", "i")})});
  EXPECT_TRUE(project.ExtractTree(project.Root(), At("out").string(), 0));
  EXPECT_EQ(Entries(At("out")),
            (std::vector<std::string>{";1", "DATA.BIN;2", "DIR;1", "DIR;1/IN.TXT", "README.TXT", "X"}));
  EXPECT_EQ(Read(At("out/README.TXT")), "r");
}

TEST_F(ExtractTest, HostileNamesLandInsideTheFolder) {
  // Slashes become "_", "." becomes "_" and ".." becomes "__", so "../evil" ends up as ".._evil"
  // and the nested ".." folders as "__/__". The name with a NUL needs its explicit length of 3, as
  // the literal would otherwise end at "c". It comes out as "c", not as the "c_d" that
  // SafeComponent by itself would give.
  OpenCrafted({
      File("../evil", "1"),
      File("a/b", "2"),
      File("/abs", "3"),
      File(".", "4"),
      File(std::string("c\0d", 3), "5"),
      Folder("..", {File("x", "6"), Folder("..", {File("y", "7")})}),
      Folder("../up", {File("z", "8")}),
  });
  // The target lies two levels below the temporary folder, so "y" under two ".." folders would
  // escape to the top of it. The last check would see that: beyond what is listed under "inside",
  // it allows two entries, the image and "inside" itself.
  ASSERT_TRUE(fs::create_directory(At("inside")));
  EXPECT_TRUE(project.ExtractTree(project.Root(), At("inside/out").string(), 0));

  EXPECT_EQ(Entries(At("inside")), (std::vector<std::string>{"out", "out/.._evil", "out/.._up", "out/.._up/z",
                                                             "out/_", "out/__", "out/__/__", "out/__/__/y",
                                                             "out/__/x", "out/_abs", "out/a_b", "out/c"}));
  EXPECT_EQ(Read(At("inside/out/__/__/y")), "7");
  EXPECT_EQ(Read(At("inside/out/c")), "5");
  // Nothing beside the image and the folder chosen.
  EXPECT_EQ(Entries(tree.Path()).size(), Entries(At("inside")).size() + 2);
}

TEST_F(ExtractTest, NamesMadeSafe) {
  // An empty name, "." and ".." cannot stand as path components because they would name the folder
  // itself or its parent. "..." is an ordinary file name and passes unchanged.
  const struct {
    std::string given, safe;
  } cases[] = {{"", "_"}, {".", "_"}, {"..", "__"}, {"...", "..."}, {"a/b/", "a_b_"},
               {std::string("n\0l", 3), "n_l"}, {"ok name.txt", "ok name.txt"}};
  for (const auto& c : cases) EXPECT_EQ(SafeComponent(c.given), c.safe) << c.given;
}

TEST_F(ExtractTest, LinksAlreadyInTheFolderAreReplacedNotFollowed) {
  // The names are chosen to meet the links planted below once made safe: "a/b" becomes "a_b" and
  // ".." becomes "__".
  OpenCrafted({File("a/b", "new"), File("hard", "new"), Folder("..", {File("x", "new")})});
  const fs::path victim = tree.File("victim/file", "old");
  fs::create_directories(At("out"));
  fs::create_symlink(victim, At("out/a_b"));
  // A hard link shares its data with the victim, so opening the existing file and writing into it
  // would change the victim too. The entry has to be replaced by a new file.
  fs::create_hard_link(victim, At("out/hard"));
  fs::create_directory_symlink(At("victim"), At("out/__"));

  // The result is false on account of the folder link at "__" alone; both files are still
  // extracted, so one failed entry does not end the walk.
  EXPECT_FALSE(project.ExtractTree(project.Root(), At("out").string(), 1));
  EXPECT_EQ(Read(victim), "old");
  EXPECT_EQ(Entries(At("victim")), std::vector<std::string>{"file"});
  EXPECT_FALSE(fs::is_symlink(At("out/a_b")));
  EXPECT_EQ(Read(At("out/a_b")), "new");
  EXPECT_EQ(Read(At("out/hard")), "new");
  EXPECT_TRUE(fs::is_symlink(At("out/__")));  // not a folder of ours: left alone, the walk reports it
}

// What the app's Extract runs: an entry of the image's own name is never written over it,
// whatever the overwrite mode, and an error box says so; a link to the image counts as the image.
TEST_F(ExtractTest, TheImageItselfIsNoTargetAndTheBoxNamesIt) {
  // The target is the folder that holds the image. With ";1" stripped, the first entry has the
  // image's own path and the second the path of the link made next.
  OpenCrafted({File("crafted.iso;1", "entry"), File("LINK.ISO;1", "entry"), File("OTHER;1", "other")});
  fs::create_symlink("crafted.iso", At("LINK.ISO"));
  const std::string image = Read(At("crafted.iso"));
  ExtractTally tally;
  Extraction run(project, tally);
  EXPECT_FALSE(run.Tree(project.Root(), tree.Path().string(), kReplaceExisting));
  EXPECT_EQ(Read(At("crafted.iso")), image);
  EXPECT_TRUE(fs::is_symlink(At("LINK.ISO")));
  EXPECT_EQ(Read(At("OTHER")), "other");
  // The two refusals are counted and make the run return false, yet OTHER is still written.
  EXPECT_EQ(tally.refused, 2u);
  // The text begins with the quote that closes the target's path. Both boxes give the image by the
  // path it was opened with, even where the target is the link.
  const std::string said = "' is not extracted: it is the image being read ('" + At("crafted.iso").string() +
                           "'), which extraction never writes over.";
  EXPECT_EQ(interaction.boxes, (std::vector<Box>{{Box::Kind::Error, "'" + At("crafted.iso").string() + said},
                                                 {Box::Kind::Error, "'" + At("LINK.ISO").string() + said}}));
}

TEST_F(ExtractTest, PromptAsksWithThePathAndNoKeepsTheFile) {
  OpenCrafted({File("A.TXT;1", "new a"), File("B.TXT;1", "new b"), File("C.TXT;1", "new c")});
  tree.File("out/A.TXT", "old a");
  tree.File("out/B.TXT", "old b");
  // Answers are used in order: No goes to A.TXT and Yes to B.TXT. C.TXT has nothing in its way and
  // raises no question, so two boxes are expected. Skipping a file on No still counts as success.
  interaction.Answers({Answer::No, Answer::Yes});

  EXPECT_TRUE(project.ExtractTree(project.Root(), At("out").string(), 0));
  const std::string path = At("out").string() + "/A.TXT";
  ASSERT_EQ(interaction.boxes.size(), 2u);
  EXPECT_EQ(interaction.boxes[0], (Box{Box::Kind::YesNo, path + " already exists, overwrite it?\r\r"
                                                                "Click 'Yes' to overwrite, 'No' to skip."}));
  EXPECT_EQ(Read(At("out/A.TXT")), "old a");
  EXPECT_EQ(Read(At("out/B.TXT")), "new b");
  EXPECT_EQ(Read(At("out/C.TXT")), "new c");

  // Overwrite mode 1 asks nothing.
  EXPECT_TRUE(project.ExtractFile(Node("/A.TXT"), 0, 1, At("out").string()));
  EXPECT_EQ(Read(At("out/A.TXT")), "new a");
  EXPECT_TRUE(interaction.AllAnswersUsed());
}

// Into the image's own file system the kernel copies; into memory (another file system, where
// it cannot) the bytes go through the buffer. Both must give the same files.
TEST_F(ExtractTest, FileSizesAroundBlocksAndChunks) {
  // The size is one kernel step plus 204801 bytes, which is 100 blocks of 2048 and one byte more.
  // The copy therefore has to go on after a full step and end inside a block.
  const std::string big(Extraction::kKernelCopyStep + 204801, 'b');
  OpenCrafted({File("EMPTY", ""), File("ONE", "1"), File("BLOCK", std::string(2048, 'k')), File("BIG", big)});
  std::vector<fs::path> folders{At("out")};
  std::error_code error;
  // The overload taking an error code does not throw, so on a system without /dev/shm the test
  // runs with the first folder alone.
  if (fs::is_directory("/dev/shm", error)) folders.push_back(fs::path("/dev/shm") / tree.Path().filename());
  for (const fs::path& folder : folders) {
    SCOPED_TRACE(folder.string());
    for (const char* name : {"EMPTY", "ONE", "BLOCK", "BIG"})
      EXPECT_TRUE(project.ExtractFile(Node(std::string("/") + name), 0, 0, folder.string())) << name;
    EXPECT_EQ(fs::file_size(folder / "EMPTY"), 0u);
    EXPECT_EQ(Read(folder / "ONE"), "1");
    EXPECT_EQ(Read(folder / "BLOCK"), std::string(2048, 'k'));
    EXPECT_EQ(Read(folder / "BIG"), big);
  }
  // This folder lies outside the temporary tree and is removed here. The size check keeps the call
  // from deleting "out" when no second folder was added.
  if (folders.size() > 1) fs::remove_all(folders.back(), error);
}

TEST_F(ExtractTest, ExtentPastTheEndKeepsWhatIsThereAndSaysSo) {
  // The file's last 2 of its 3 blocks are cut off the image.
  OpenCrafted({File("SHORT", std::string(5000, 's'))}, 20 * 2048);
  EXPECT_FALSE(project.ExtractFile(Node("/SHORT"), 0, 0, At("out").string()));
  // 5000 bytes take blocks of 2048, 2048 and 904 bytes. Cutting the image to 20 blocks leaves just
  // the first of them, so 2048 bytes are written and kept although the call returns false.
  EXPECT_EQ(Read(At("out/SHORT")), std::string(2048, 's'));
  ASSERT_EQ(interaction.boxes.size(), 1u);
  EXPECT_EQ(interaction.boxes[0].kind, Box::Kind::Warning);
  EXPECT_NE(interaction.boxes[0].text.find(At("out/SHORT").string()), std::string::npos) << interaction.boxes[0].text;
  EXPECT_NE(interaction.boxes[0].text.find("2048 of its 5000 bytes"), std::string::npos) << interaction.boxes[0].text;

  // An extent wholly outside the image gives an empty file.
  CraftedEntry far = File("FAR", "");
  // Block 2^30 starts at byte 2^41, which does not fit in 32 bits. An offset computed in 32 bits
  // would wrap to 0 and read the image's start instead of finding the extent outside it.
  far.extent = 1u << 30;
  far.length = 100;
  interaction.boxes.clear();
  OpenCrafted({far});
  EXPECT_FALSE(project.ExtractTree(project.Root(), At("far").string(), 0));
  EXPECT_EQ(fs::file_size(At("far/FAR")), 0u);
  EXPECT_EQ(interaction.boxes.size(), 1u);
}

// Stopped inside a file: nothing half written stays, and a file it was to replace is as it was.
TEST_F(ExtractTest, CancelLeavesNoHalfFileAndKeepsTheOneItWouldReplace) {
  // Ten bytes beyond one kernel step force a second step, so the cancel falls between the two
  // while BIG is incomplete. NEXT shows that the walk does not carry on to later entries.
  OpenCrafted({File("BIG", std::string(Extraction::kKernelCopyStep + 10, 'c')), File("NEXT", "n")});
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "over an existing file" : "new file");
    fs::remove_all(At("out"));
    if (existing) tree.File("out/BIG", "old");
    // The count is reset so that the second case is cancelled at the same point of its copy as the
    // first.
    interaction.eventPumps = 0;
    interaction.cancelAfterPumps = 2;  // after the first step of the copy
    ExtractTally tally;
    Extraction run(project, tally);
    EXPECT_FALSE(run.Tree(project.Root(), At("out").string(), kReplaceExisting));
    EXPECT_TRUE(tally.stopped);
    EXPECT_EQ(tally.files, 0u);
    // The target folder itself remains after a cancel. A leftover partial file under another name
    // would show here too, not just one at BIG.
    EXPECT_EQ(Entries(At("out")), existing ? std::vector<std::string>{"BIG"} : std::vector<std::string>{});
    if (existing) {
      EXPECT_EQ(Read(At("out/BIG")), "old");
    }
  }
}

TEST_F(ExtractTest, ViewCopiesToTheTemporaryFolderAndLocalFilesStayWhereTheyAre) {
  OpenCrafted({File("NOTE.TXT;1", "note"), Folder("DIR", {})});
  project.TempPath = At("tmp").string() + "/";
  fs::create_directory(At("tmp"));
  std::string shown;
  // The target folder is empty because the copy goes under TempPath; the path of the file to show
  // comes back through the last argument. TempPath is set with its trailing slash, and the
  // expected path below continues straight from it.
  EXPECT_TRUE(project.ExtractFile(Node("/NOTE.TXT"), 1, 1, "", &shown));
  EXPECT_EQ(shown, At("tmp").string() + "/Cindervale17846345/NOTE.TXT");
  EXPECT_EQ(Read(shown), "note");

  // A file added from disk is shown in place; extracting its folder makes the folder only.
  const fs::path local = tree.File("local/mine.txt", "mine");
  FileInfo info;
  ASSERT_TRUE(TCindervale::GetFileInfo(local.string(), info));
  project.AddFromDisk(Node("/DIR"), local.string(), info.time, info.size, false);
  TDirRec* added = Node("/DIR/MINE.TXT");  // ISO names: the image has no Joliet tree
  ASSERT_NE(added, nullptr);
  EXPECT_TRUE(project.ExtractFile(added, 2, 1, "", &shown));
  EXPECT_EQ(shown, local.string());
  EXPECT_EQ(Entries(At("tmp")), (std::vector<std::string>{"Cindervale17846345", "Cindervale17846345/NOTE.TXT"}));
  fs::create_directory(At("out"));
  // The folder's one file comes from disk and not from the image. It is passed over without making
  // the result false.
  EXPECT_TRUE(project.ExtractTree(Node("/DIR"), At("out").string(), 0));
  EXPECT_EQ(Entries(At("out")), std::vector<std::string>{"DIR"});
}

TEST_F(ExtractTest, FailuresEndSilentlyWithFalse) {
  OpenCrafted({File("F", "f"), Folder("D", {File("G", "g")})});
  tree.File("file-not-folder", "x");
  // The target folder cannot be made, or a folder stands at the file's name.
  EXPECT_FALSE(project.ExtractFile(Node("/F"), 0, 0, At("file-not-folder/sub").string()));
  EXPECT_FALSE(project.ExtractTree(Node("/D"), At("file-not-folder").string(), 0));
  EXPECT_FALSE(project.ExtractTree(project.Root(), At("file-not-folder/sub").string(), 0));
  fs::create_directories(At("out/F"));
  // Mode 1 replaces files without asking, but a folder at the file's name is left standing and the
  // call fails.
  EXPECT_FALSE(project.ExtractFile(Node("/F"), 0, 1, At("out").string()));
  EXPECT_TRUE(fs::is_directory(At("out/F")));
  EXPECT_TRUE(interaction.boxes.empty());
}

// Every extracted file and folder takes its record's date, the instant it names whatever zone
// the image was made in, as other readers do; a target folder that is missing is made, with
// the folders it lies in.
TEST_F(ExtractTest, RecordedDatesAreKeptAndMissingTargetsMade) {
  // The dates all differ, so one entry's date given to another is noticed. They are whole seconds,
  // the finest step a directory record's date holds.
  const struct {
    const char* path;  // in src, and in the image
    std::time_t when;
  } entries[] = {
      {"D/E/deep.txt", 1714968960},  // 2024-05-06 04:16:00 UTC
      {"D/E", 1600000000},
      {"D/top.txt", 1500000000},
      {"D", 1400000000},
      {"f.txt", 1300000000},
  };
  for (const auto& entry : entries)
    if (std::string(entry.path).ends_with(".txt")) tree.File("src/" + std::string(entry.path), entry.path);
  // Dates are set in a second pass because creating an entry changes the modification time of the
  // folder it lies in. Setting them while files were still being made would lose the dates of D
  // and D/E.
  for (const auto& entry : entries) {
    const timespec times[2] = {{entry.when, 0}, {entry.when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, At("src/" + std::string(entry.path)).c_str(), times, 0), 0);
  }
  {
    // Records of the zone's local time, +08:00 in their offset byte.
    const test::TimeZone shanghai("Asia/Shanghai");
    OpenMadeBy(test::Genisoimage, {"-J"});
  }
  const struct {
    const char* label;
    std::string target;
    std::function<bool(const std::string&)> extract;
  } runs[] = {
      {"the root into a missing nested folder", At("ex2/a/b").string(),
       [&](const std::string& to) { return project.ExtractTree(project.Root(), to, 0); }},
      {"a folder into a missing folder", At("ex3/x").string(),
       [&](const std::string& to) { return project.ExtractTree(Node("/D"), to, 0); }},
      {"a file into a missing nested folder", At("ex4/y/z").string(),
       [&](const std::string& to) { return project.ExtractFile(Node("/f.txt"), 0, 0, to); }},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.label);
    ASSERT_TRUE(run.extract(run.target));
    for (const auto& entry : entries) {
      const fs::path extracted = fs::path(run.target) / entry.path;
      // The second and third runs extract just part of the tree, so absent entries are passed
      // over. The checks after the loop name files that must exist; without them a run that wrote
      // nothing could pass.
      if (!fs::exists(extracted)) continue;
      struct stat st {};
      ASSERT_EQ(::stat(extracted.c_str(), &st), 0);
      EXPECT_EQ(st.st_mtim.tv_sec, entry.when) << entry.path;
    }
  }
  EXPECT_EQ(Read(At("ex2/a/b/D/E/deep.txt")), "D/E/deep.txt");
  EXPECT_TRUE(fs::exists(At("ex3/x/D/top.txt")));
  EXPECT_EQ(Entries(At("ex4")), (std::vector<std::string>{"y", "y/z", "y/z/f.txt"}));
  EXPECT_TRUE(interaction.boxes.empty());
}

// The project reads the file it opened: removed, or another file put at its name, the image
// still gives its own files.
TEST_F(ExtractTest, TheOpenedFileServesWhateverHappensAtItsName) {
  // The file put at the image's name below holds a BIG of the same length but other letters.
  // Reading through the name would thus give wrong bytes rather than an error.
  const std::string big(300000, 'b');
  OpenCrafted({File("BIG", big), File("SMALL", "small")});
  fs::rename(At("crafted.iso"), At("moved.iso"));
  test::WriteFileBytes(At("crafted.iso"), test::CraftIso({File("BIG", std::string(300000, 'X'))}));
  EXPECT_TRUE(project.ExtractFile(Node("/BIG"), 0, 0, At("replaced").string()));
  fs::remove(At("crafted.iso"));
  // With both names gone, the data can be reached only through the file the project still holds
  // open; the system keeps it until that is closed.
  fs::remove(At("moved.iso"));
  EXPECT_TRUE(project.ExtractTree(project.Root(), At("removed").string(), 0));
  EXPECT_EQ(Read(At("replaced/BIG")), big);
  EXPECT_EQ(Read(At("removed/BIG")), big);
  EXPECT_EQ(Read(At("removed/SMALL")), "small");
  EXPECT_TRUE(interaction.boxes.empty());
}

// Yes to all and No to all answer for the rest of the run; kKeepExisting asks nothing.
TEST_F(ExtractTest, AllAnswersHoldForTheRestOfTheRun) {
  const struct {
    const char* label;
    std::vector<Answer> answers;
    uint8_t mode;
    std::string want;  // per file A, B, C: 'n' new, 'o' old
  } cases[] = {
      {"yes to all", {Answer::YesToAll}, kAskBeforeReplacing, "nnn"},
      {"no, then no to all", {Answer::No, Answer::NoToAll}, kAskBeforeReplacing, "ooo"},
      {"yes, then no to all", {Answer::Yes, Answer::NoToAll}, kAskBeforeReplacing, "noo"},
      {"keep existing", {}, kKeepExisting, "ooo"},
      {"replace existing", {}, kReplaceExisting, "nnn"},
  };
  OpenCrafted({File("A", "new"), File("B", "new"), File("C", "new")});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The files are set back to "old" for each case, since the case before may have replaced them.
    for (const char* name : {"A", "B", "C"}) tree.File(std::string("out/") + name, "old");
    for (const Answer answer : c.answers) interaction.Answers({answer});
    interaction.boxes.clear();
    ExtractTally tally;
    // A new run per case keeps a "to all" answer from carrying over into the next one.
    Extraction run(project, tally);
    EXPECT_TRUE(run.Tree(project.Root(), At("out").string(), c.mode));
    std::string got;
    for (const char* name : {"A", "B", "C"}) got += Read(At("out") / name) == "new" ? 'n' : 'o';
    EXPECT_EQ(got, c.want);
    // One box per scripted answer shows where the questions stop. With No, then No to all, A and B
    // are asked about and C is skipped unasked, which gives two boxes and three skipped files.
    EXPECT_EQ(interaction.boxes.size(), c.answers.size());
    EXPECT_TRUE(interaction.AllAnswersUsed());
    EXPECT_EQ(tally.skipped, static_cast<uint64_t>(std::count(c.want.begin(), c.want.end(), 'o')));
    EXPECT_EQ(Entries(At("out")), (std::vector<std::string>{"A", "B", "C"}));
  }
}

}  // namespace
}  // namespace voluminar
