// Images with Rock Ridge made by other tools: the tree read is the tree they were made from
// (names, kinds, link targets, modes), and extraction gives it back on disk.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/model/cindervale.h"
#include "core/model/names.h"
#include "core/model/volume_settings.h"
#include "core/reader/extract.h"
#include "support/image_fixtures.h"
#include "support/scripted_interaction.h"
#include "support/temp_tree.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;

const std::string kLongName = std::string(70, 'n') + [] {
  std::string accents;
  for (int i = 0; i < 60; ++i) accents += "\xC3\xA9";  // é: 190 bytes, 130 letters
  return accents;
}();
// Common Linux file systems take names of at most 255 bytes, so with one more letter the source
// file could not be created.
const std::string kLongestName = std::string(251, 'L') + ".txt";  // 255 bytes
// MakeSourceTree builds the expected folders from /d1 down to the tenth level in a loop of its
// own, so a change of depth or naming here has to be made there too.
const std::string kDeepFolder = "d1/d2/d3/d4/d5/d6/d7/d8/d9/d10";
constexpr int64_t kFileTime = 981173106;  // 2001-02-03 04:05:06 UTC

// What the source tree holds, as the image must show it: a file's mode, or a link's target.
struct Expected {
  char kind;  // 'f' file, 'd' folder, 'l' link
  unsigned mode;
  std::string target;
};

// The time is set on a link itself, not on its target; without AT_SYMLINK_NOFOLLOW the call would
// fail for a dangling link. A failed ASSERT_EQ leaves only this helper, so the caller runs on with
// the test marked as failed.
void SetTime(const fs::path& path, int64_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Fills src, which must be the folder "src" of tree because the files are placed by that name, and
// returns what an image of it must show. Keys are paths inside the image: "src/lib/target.txt" on
// disk becomes "/lib/target.txt". The root itself has no entry.
std::map<std::string, Expected> MakeSourceTree(test::TempTree& tree, const fs::path& src) {
  tree.File("src/" + kLongName, "long");
  tree.File("src/" + kLongestName, "longest");
  tree.File("src/" + kDeepFolder + "/deep.txt", "deep");
  tree.File("src/lib/target.txt", "target");
  tree.File("src/run.sh", "#!/bin/sh\n");
  tree.File("src/secret", "secret");
  tree.File("src/setuid", "setuid");
  tree.File("src/hard1", "hard");
  tree.File("src/notes;1", "notes");  // a POSIX name, not a version
  fs::create_hard_link(src / "hard1", src / "hard2");
  tree.Folder("src/shared");
  fs::create_symlink("../lib/target.txt", src / "run-link");
  fs::create_symlink("/abs/elsewhere", src / "absolute");
  fs::create_symlink("lib", src / "folder-link");
  fs::create_symlink("missing/file", src / "dangling");
  // Explicit modes keep the umask of the test run out of the result. Links are passed over because
  // chmod follows them: it would fail on the dangling one. The special modes are set after this
  // loop, which would otherwise reset them.
  for (const auto& item : fs::recursive_directory_iterator(src))
    if (!item.is_symlink()) ::chmod(item.path().c_str(), item.is_directory() ? 0755 : 0644);
  ::chmod((src / "run.sh").c_str(), 0755);
  ::chmod((src / "secret").c_str(), 0600);
  ::chmod((src / "setuid").c_str(), 04755);
  ::chmod((src / "shared").c_str(), 01777);
  // Times come last, since creating a file changes the modification time of its folder.
  for (const auto& item : fs::recursive_directory_iterator(src)) SetTime(item.path(), kFileTime);
  std::map<std::string, Expected> expected = {
      {"/" + kLongName, {'f', 0644, ""}},
      {"/" + kLongestName, {'f', 0644, ""}},
      {"/lib", {'d', 0755, ""}},
      {"/lib/target.txt", {'f', 0644, ""}},
      {"/run.sh", {'f', 0755, ""}},
      {"/secret", {'f', 0600, ""}},
      {"/setuid", {'f', 04755, ""}},
      {"/hard1", {'f', 0644, ""}},
      {"/hard2", {'f', 0644, ""}},
      {"/notes;1", {'f', 0644, ""}},
      {"/shared", {'d', 01777, ""}},
      {"/run-link", {'l', 0777, "../lib/target.txt"}},
      {"/absolute", {'l', 0777, "/abs/elsewhere"}},
      {"/folder-link", {'l', 0777, "lib"}},
      {"/dangling", {'l', 0777, "missing/file"}},
  };
  std::string folder;
  for (int level = 1; level <= 10; ++level) {
    folder += "/d" + std::to_string(level);
    expected[folder] = {'d', 0755, ""};
  }
  expected[folder + "/deep.txt"] = {'f', 0644, ""};
  return expected;
}

// The name the project's list shows.
std::string NameOf(const TCindervale& project, const TDirRec& node) {
  // JolietName is read for images without a Joliet tree too, so with plain -R the reader must have
  // filled it from Rock Ridge for the paths to match.
  std::string text;
  NameToString(project.Codec(), node.JolietName, kNameModeJoliet, text);
  return text;
}

// Every node of the project by its path of shown names.
std::map<std::string, const TDirRec*> PathsOf(const TCindervale& project) {
  // The pointers belong to the project's tree, so the map is good only while that tree stands.
  // Siblings showing the same name would share one key.
  std::map<std::string, const TDirRec*> paths;
  std::vector<std::pair<const TDirRec*, std::string>> pending{{project.Root(), ""}};
  while (!pending.empty()) {
    // A copy, not a reference, because pop_back destroys the element that folder and prefix come
    // from.
    const auto [folder, prefix] = pending.back();
    pending.pop_back();
    for (const TDirRec* child = folder->FirstChild; child; child = child->NextSibling) {
      const std::string path = prefix + "/" + NameOf(project, *child);
      paths[path] = child;
      if (IsDirectory(*child)) pending.push_back({child, path});
    }
  }
  return paths;
}

// The constructor of project takes interaction, so interaction is declared first: members are
// built in order of declaration and destroyed in reverse.
class RockRidgeImportTest : public ::testing::Test {
 protected:
  test::ScriptedInteraction interaction;
  TCindervale project{interaction};
  test::TempTree tree;
  fs::path At(const std::string& relative) const { return tree.Path() / relative; }
};

// One project and one made.iso serve the cases in turn, so opening an image also has to replace
// the tree of the case before.
TEST_F(RockRidgeImportTest, TreeReadIsTheSourceTree) {
  struct Case {
    const char* what;
    void (*tool)(const std::vector<std::string>&, const fs::path&, const fs::path&);
    std::vector<std::string> options;
    bool keepsModes;  // genisoimage -R makes set-user-id files plain
  };
  const std::vector<Case> cases = {
      {"xorriso -R", test::XorrisoMkisofs, {"-R"}, true},
      {"xorriso -R -J", test::XorrisoMkisofs, {"-R", "-J", "-joliet-long"}, true},
      // genisoimage moves folders deeper than eight levels under rr_moved.
      {"genisoimage -R -J", test::Genisoimage, {"-R", "-J", "-joliet-long"}, false},
  };
  const std::map<std::string, Expected> expected = MakeSourceTree(tree, At("src"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.tool(c.options, At("src"), At("made.iso"));
    ASSERT_TRUE(project.OpenImage(At("made.iso").string()));
    EXPECT_FALSE(project.FTreeIncomplete) << project.FTreeProblem;
    EXPECT_TRUE(project.FFileSystems & kFsRockRidge);
    const std::map<std::string, const TDirRec*> paths = PathsOf(project);
    std::vector<std::string> seen, wanted;
    for (const auto& [path, node] : paths) seen.push_back(path);
    for (const auto& [path, entry] : expected) wanted.push_back(path);
    // Both maps iterate in sorted order, so the lists compare directly. Equality catches extra
    // nodes as well as missing ones: an rr_moved folder left in the tree would fail here.
    EXPECT_EQ(seen, wanted);
    for (const auto& [path, entry] : expected) {
      const auto found = paths.find(path);
      // A missing path is already reported by the list comparison; going on lets the others be
      // checked.
      if (found == paths.end()) continue;
      const TDirRec& node = *found->second;
      ASSERT_TRUE(node.RockRidge) << path;
      // The part cut from the path keeps its slash, "/lib/target.txt" giving "/target.txt", hence
      // the slash put before the name.
      EXPECT_EQ("/" + node.RockRidge->Name, path.substr(path.rfind('/'))) << path;
      EXPECT_EQ(IsDirectory(node), entry.kind == 'd') << path;
      EXPECT_EQ(node.RockRidge->IsSymlink(), entry.kind == 'l') << path;
      EXPECT_EQ(node.RockRidge->SymlinkTarget, entry.target) << path;
      if (entry.kind == 'l') {
        EXPECT_EQ(node.DataSize, 0u) << path;
      }
      // Only /setuid has 04755, so for genisoimage the mode check is dropped for that file alone;
      // the sticky /shared is still compared.
      if (c.keepsModes || entry.mode != 04755) {
        EXPECT_EQ(node.RockRidge->Mode & 07777, entry.mode) << path;
      }
      if (entry.kind == 'f') {
        EXPECT_EQ(node.RockRidge->Modified.seconds, kFileTime) << path;
      }
    }
    EXPECT_EQ(paths.at("/hard1")->RockRidge->Links, 2u);
    if (paths.count("/" + kDeepFolder + "/deep.txt")) {
      EXPECT_EQ(test::FileFromImage(project, *paths.at("/" + kDeepFolder + "/deep.txt")), "deep");
    }
  }
}

TEST_F(RockRidgeImportTest, ExtractionGivesBackNamesLinksModesAndTimes) {
  const std::map<std::string, Expected> expected = MakeSourceTree(tree, At("src"));
  // Without -joliet-long Joliet names stop at 64 characters, so the source names of 130 and 255
  // letters have to come from Rock Ridge.
  test::XorrisoMkisofs({"-R", "-J"}, At("src"), At("made.iso"));
  ASSERT_TRUE(project.OpenImage(At("made.iso").string()));
  ASSERT_TRUE(project.ExtractTree(project.Root(), At("out").string(), kReplaceExisting));
  for (const auto& [path, entry] : expected) {
    const fs::path file = At("out" + path);
    struct stat st {};
    // lstat describes the link itself; stat would follow it and fail on the dangling one.
    ASSERT_EQ(::lstat(file.c_str(), &st), 0) << path;
    switch (entry.kind) {
      case 'l':
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << path;
        EXPECT_EQ(fs::read_symlink(file).string(), entry.target) << path;
        break;
      case 'd':
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << path;
        EXPECT_EQ(st.st_mode & 07777, entry.mode) << path;
        break;
      default:
        // The mask drops the two bits and keeps the sticky one: 04755 must come out as 0755.
        EXPECT_TRUE(S_ISREG(st.st_mode)) << path;
        // Never set-user-id or set-group-id on the way out.
        EXPECT_EQ(st.st_mode & 07777, entry.mode & 01777) << path;
    }
    // This holds for folders too, so their times have to be set after their contents are written,
    // as each new child changes them.
    EXPECT_EQ(st.st_mtim.tv_sec, kFileTime) << path;
  }
  EXPECT_EQ(test::ReadFileBytes(At("out/" + kLongName)), "long");
  EXPECT_EQ(test::ReadFileBytes(At("out/" + kDeepFolder + "/deep.txt")), "deep");
}

TEST_F(RockRidgeImportTest, LinksLeadingOutsideAreWrittenAsLinksAndNeverFollowed) {
  tree.File("src/a/b/keep.txt", "keep");
  fs::create_symlink("../../../outside", At("src/a/b/escape"));
  // A folder whose Rock Ridge name is patched below to the link's: its file must not go
  // through the link that stands there by then.
  tree.File("src/a/b/escapf/through.txt", "through");
  // Three steps up from out/a/b is the top of the temporary tree, so the extracted link leads to
  // this real folder, and a file written through it would show up here.
  fs::create_directory(At("outside"));
  test::XorrisoMkisofs({"-R"}, At("src"), At("made.iso"));
  std::string bytes = test::ReadFileBytes(At("made.iso"));
  // The length byte 0x0B is 11: four header bytes, one flags byte and six letters. The explicit
  // count of 5 is needed because the string constructor would otherwise stop at the zero flags
  // byte.
  const std::string folderName = std::string("NM\x0B\x01\x00", 5) + "escapf";
  const std::size_t at = bytes.find(folderName);
  ASSERT_NE(at, std::string::npos);
  // Swapping the last letter turns "escapf" into "escape" without changing a length, so the rest
  // of the record still lines up.
  bytes[at + folderName.size() - 1] = 'e';
  test::WriteFileBytes(At("made.iso"), bytes);

  ASSERT_TRUE(project.OpenImage(At("made.iso").string()));
  // The result is not checked, since two entries now claim the same name; what counts is what ends
  // up on disk.
  project.ExtractTree(project.Root(), At("out").string(), kReplaceExisting);
  EXPECT_EQ(fs::read_symlink(At("out/a/b/escape")).string(), "../../../outside");
  EXPECT_EQ(test::ReadFileBytes(At("out/a/b/keep.txt")), "keep");
  EXPECT_TRUE(fs::is_empty(At("outside")));
}

TEST_F(RockRidgeImportTest, LoopingContinuationAreasEnd) {
  // A 255-byte name does not fit its record: its entries go on in a continuation area.
  tree.File("src/" + kLongestName, "longest");
  tree.File("src/short", "short");
  test::XorrisoMkisofs({"-R"}, At("src"), At("made.iso"));
  std::string bytes = test::ReadFileBytes(At("made.iso"));
  // Each CE entry made to name itself as the area that follows.
  int patched = 0;
  // 0x1C is 28, the full size of a CE entry: a four-byte header and three eight-byte fields at
  // offsets 4, 12 and 20.
  for (std::size_t at = bytes.find(std::string("CE\x1C\x01", 4)); at != std::string::npos;
       at = bytes.find(std::string("CE\x1C\x01", 4), at + 1)) {
    // Writes a value in both byte orders, low byte first in the first four bytes and last in the
    // other four, by filling the field from its two ends inwards.
    const auto both = [&](std::size_t field, uint32_t value) {
      for (int i = 0; i < 4; ++i) {
        bytes[at + field + i] = static_cast<char>(value >> (8 * i));
        bytes[at + field + 7 - i] = static_cast<char>(value >> (8 * i));
      }
    };
    // The position in the file is split into block and offset: byte 100000 is block 48, offset
    // 1696. With length 28 the area holds just this entry, which leads back to itself.
    both(4, static_cast<uint32_t>(at / 2048));
    both(12, static_cast<uint32_t>(at % 2048));
    both(20, 28);
    ++patched;
  }
  // Without a CE entry in the image nothing would have been changed and the checks below would not
  // test a loop.
  ASSERT_GT(patched, 0);
  test::WriteFileBytes(At("made.iso"), bytes);
  ASSERT_TRUE(project.OpenImage(At("made.iso").string()));
  const std::map<std::string, const TDirRec*> paths = PathsOf(project);
  // The damage to one entry must not cost its neighbour, yet the tree has to be marked as
  // incomplete.
  EXPECT_EQ(paths.count("/short"), 1u);
  EXPECT_TRUE(project.FTreeIncomplete);
}

}  // namespace
}  // namespace voluminar
