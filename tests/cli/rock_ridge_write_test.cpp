// make -R and convert write Rock Ridge that other readers take as the tree was on disk:
// xorriso, isoinfo, bsdtar and 7z list it, bsdtar and xorriso extract it back.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <map>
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
using test::RunCli;
using test::RunCommand;
constexpr auto npos = std::string::npos;

// What a Unix reader should show of one entry.
struct Shown {
  std::string mode;    // "drwxrwxrwt", "-rw-------", "lrwxrwxrwx"
  std::string target;  // a link's target
  int64_t mtime = 0;   // seconds; 0 when not compared
  bool operator==(const Shown&) const = default;
};
using Tree = std::map<std::string, Shown>;  // by path below the root, "a/b"

std::ostream& operator<<(std::ostream& out, const Shown& shown) {
  return out << shown.mode << " -> '" << shown.target << "' @" << shown.mtime;
}

std::string ModeText(mode_t mode) {
  std::string text = S_ISDIR(mode) ? "d" : S_ISLNK(mode) ? "l" : "-";
  const char* letters = "rwxrwxrwx";
  for (int bit = 0; bit < 9; ++bit) text += (mode & (0400 >> bit)) ? letters[bit] : '-';
  if (mode & S_ISVTX) text[9] = (mode & 01) ? 't' : 'T';
  return text;
}

// The tree as lstat sees it; links' times only when withLinkTimes.
Tree DiskTree(const fs::path& root, bool withLinkTimes = true) {
  Tree tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    struct stat st {};
    EXPECT_EQ(::lstat(it->path().c_str(), &st), 0) << it->path();
    Shown shown{ModeText(st.st_mode), "", st.st_mtime};
    if (S_ISLNK(st.st_mode)) {
      shown.target = fs::read_symlink(it->path()).string();
      if (!withLinkTimes) shown.mtime = 0;
    }
    if (S_ISDIR(st.st_mode)) shown.mtime = 0;  // extraction touches folders as it fills them
    tree[it->path().lexically_relative(root).string()] = shown;
  }
  return tree;
}

Tree WithoutTimes(Tree tree) {
  for (auto& [path, shown] : tree) shown.mtime = 0;
  return tree;
}

// xorriso -find / -exec lsdl: "MODE LINKS UID GID SIZE MON DAY TIME 'PATH'[ -> 'TARGET']".
Tree XorrisoRockRidgeTree(const fs::path& image) {
  const test::CommandResult listed = RunCommand({"xorriso", "-indev", image.string(), "-find", "/", "-exec", "lsdl"});
  EXPECT_EQ(listed.exitCode, 0) << listed.Describe();
  Tree tree;
  std::istringstream lines(listed.out);
  for (std::string line; std::getline(lines, line);) {
    const auto quote = line.find(" '/");
    if (quote == npos || line.size() < 10) continue;
    const auto end = line.find('\'', quote + 3);
    const std::string path = line.substr(quote + 3, end - quote - 3);
    if (path.empty()) continue;  // the root
    Shown shown{line.substr(0, 10), "", 0};
    if (const auto arrow = line.find(" -> '", end); arrow != npos)
      shown.target = line.substr(arrow + 5, line.size() - arrow - 6);
    tree[path] = shown;
  }
  return tree;
}

class RockRidgeWriteTest : public ::testing::Test {
 protected:
  test::TempTree dir;
  const std::string longName = [] {
    std::string name;
    for (int i = 0; i < 100; ++i) name += "\xC3\xA9";  // é
    return name + std::string(55, 'x');                  // 255 bytes in all
  }();
  const std::string longTarget = "../../../" + std::string(250, 'a') + "/" + std::string(200, 'b') + "/end";

  std::string At(const std::string& relative) const { return (dir.Path() / relative).string(); }

  void SetMtime(const std::string& relative, int64_t seconds) {
    const timeval times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(::lutimes(At(relative).c_str(), times), 0) << relative;
  }

  void SetUp() override {
    dir.File("src/" + longName, "long");
    dir.File("src/secret", "secret");
    ::chmod(At("src/secret").c_str(), 0600);
    dir.File("src/tool.sh", "#!/bin/sh\n");
    ::chmod(At("src/tool.sh").c_str(), 0755);
    dir.Folder("src/shared");
    ::chmod(At("src/shared").c_str(), 01777);
    dir.File("src/shared/inside", "inside");
    std::string deep = "src";
    for (int level = 0; level < 10; ++level) deep += "/level" + std::to_string(level);
    dir.File(deep + "/deep.txt", "deep");
    fs::create_symlink("tool.sh", At("src/relative"));
    fs::create_symlink("/etc/hostname", At("src/absolute"));
    fs::create_symlink("shared", At("src/to-folder"));
    fs::create_symlink("nowhere/at/all", At("src/dangling"));
    fs::create_symlink(longTarget, At("src/long-target"));
    SetMtime("src/secret", 1234567890);
    SetMtime("src/tool.sh", 946684800);
    SetMtime("src/relative", 1000000000);
  }

  void MakeImage(const std::vector<std::string>& options, const std::string& image) {
    std::vector<std::string> arguments{"make"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {"-o", At(image), At("src") + "/"});
    const test::CliResult made = RunCli(arguments);
    ASSERT_EQ(made.status, 0) << made.err;
  }
};

TEST_F(RockRidgeWriteTest, ReadersListNamesModesAndLinksAsOnDisk) {
  MakeImage({"-R"}, "rr.iso");
  const Tree expected = WithoutTimes(DiskTree(At("src")));
  EXPECT_EQ(XorrisoRockRidgeTree(At("rr.iso")), expected);
  const test::CommandResult lsdl =
      RunCommand({"xorriso", "-indev", At("rr.iso"), "-find", "/relative", "-exec", "lsdl"});
  EXPECT_NE(lsdl.out.find("Sep  9  2001 '/relative'"), npos) << lsdl.out;

  const test::CommandResult isoinfo = RunCommand({"isoinfo", "-R", "-l", "-i", At("rr.iso")});
  ASSERT_EQ(isoinfo.exitCode, 0) << isoinfo.Describe();
  const test::CommandResult bsdtar = RunCommand({"bsdtar", "-tvf", At("rr.iso")});
  ASSERT_EQ(bsdtar.exitCode, 0) << bsdtar.Describe();
  for (const char* line : {"-rw-------", "lrwxrwxrwx"})
    for (const test::CommandResult* listed : {&isoinfo, &bsdtar}) EXPECT_NE(listed->out.find(line), npos) << line;
  // isoinfo lists each folder's entries by name, bsdtar by path.
  const std::vector<std::string> links = {"relative -> tool.sh", "absolute -> /etc/hostname", "to-folder -> shared",
                                          "dangling -> nowhere/at/all", "long-target -> " + longTarget};
  for (const std::string& shown : links) {
    EXPECT_NE(isoinfo.out.find(shown), npos) << shown;
    EXPECT_NE(bsdtar.out.find(shown), npos) << shown;
  }
  for (const auto& [listed, names] : {std::pair{&isoinfo, std::vector<std::string>{longName, "deep.txt"}},
                                      std::pair{&bsdtar, std::vector<std::string>{longName, "level8/level9/deep.txt"}}})
    for (const std::string& name : names) EXPECT_NE(listed->out.find(name), npos) << name << "\n" << listed->out;
  // A link to a folder is a link: what the folder holds is in the image once.
  EXPECT_EQ(bsdtar.out.find("to-folder/"), npos);

  // 7z reads the Joliet tree; the image still lists whole for it.
  const test::CommandResult sevenZip = RunCommand({"7z", "l", At("rr.iso")});
  ASSERT_EQ(sevenZip.exitCode, 0) << sevenZip.Describe();
  EXPECT_NE(sevenZip.out.find("level9/deep.txt"), npos) << sevenZip.out;
}

TEST_F(RockRidgeWriteTest, ExtractionGivesTheTreeBack) {
  MakeImage({"-R"}, "rr.iso");
  fs::create_directories(At("by-xorriso"));
  fs::create_directories(At("by-bsdtar"));
  const test::CommandResult xorriso =
      RunCommand({"xorriso", "-osirrox", "on", "-indev", At("rr.iso"), "-extract", "/", At("by-xorriso")});
  ASSERT_EQ(xorriso.exitCode, 0) << xorriso.Describe();
  const test::CommandResult bsdtar = RunCommand({"bsdtar", "-xpf", At("rr.iso"), "-C", At("by-bsdtar")});
  ASSERT_EQ(bsdtar.exitCode, 0) << bsdtar.Describe();

  // Neither sets the times of the links it makes every time: those are checked in the listing.
  EXPECT_EQ(DiskTree(At("by-xorriso"), false), DiskTree(At("src"), false));
  EXPECT_EQ(DiskTree(At("by-bsdtar"), false), DiskTree(At("src"), false));
  EXPECT_EQ(test::ReadFileBytes(At("by-bsdtar/" + longName)), "long");
}

TEST_F(RockRidgeWriteTest, WithoutRockRidgeLinksAreFollowedAndNoneIsWritten) {
  MakeImage({}, "plain.iso");
  const test::CommandResult described = RunCommand({"isoinfo", "-d", "-i", At("plain.iso")});
  EXPECT_NE(described.out.find("NO Rock Ridge present"), npos) << described.out;
  const test::CommandResult bsdtar = RunCommand({"bsdtar", "-tvf", At("plain.iso")});
  EXPECT_EQ(bsdtar.out.find("lrwx"), npos) << bsdtar.out;
  // What the links lead to goes in; a dangling one is left out.
  EXPECT_NE(bsdtar.out.find("to-folder/inside"), npos) << bsdtar.out;
  EXPECT_EQ(bsdtar.out.find("dangling"), npos) << bsdtar.out;
}

TEST_F(RockRidgeWriteTest, FoldersOfLongNamesSpanBlocksAndVeryLongLinksChainAreas) {
  // 40 names of 200 bytes: every record carries a continuation area, the folder's records
  // and areas pass several blocks. A 3,800-byte target needs areas chained to each other.
  for (int i = 0; i < 40; ++i) dir.File("src/many/" + std::to_string(100 + i) + std::string(197, 'n'), std::to_string(i));
  std::string veryLong = "..";
  for (int i = 0; i < 19; ++i) veryLong += "/" + std::string(199, 'c');
  fs::create_symlink(veryLong, At("src/very-long"));
  MakeImage({"-R"}, "rr.iso");

  const test::CommandResult bsdtar = RunCommand({"bsdtar", "-tvf", At("rr.iso")});
  ASSERT_EQ(bsdtar.exitCode, 0) << bsdtar.Describe();
  EXPECT_NE(bsdtar.out.find("very-long -> " + veryLong + "\n"), npos);
  for (int i = 0; i < 40; ++i)
    EXPECT_NE(bsdtar.out.find("many/" + std::to_string(100 + i) + std::string(197, 'n') + "\n"), npos) << i;
}

TEST_F(RockRidgeWriteTest, ConvertKeepsAddsOrDropsRockRidge) {
  test::XorrisoMkisofs({"-R"}, At("src"), At("theirs.iso"));
  MakeImage({}, "plain.iso");
  struct Case {
    std::string input;
    std::vector<std::string> options;
    bool rockRidge;
  };
  const std::vector<Case> cases = {
      {"theirs.iso", {"--rebuild"}, true},
      {"theirs.iso", {"--no-rock-ridge"}, false},
      {"plain.iso", {"--rock-ridge"}, true},
      {"plain.iso", {}, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments{"convert", At(c.input), At("out.iso")};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const test::CliResult converted = RunCli(arguments);
    ASSERT_EQ(converted.status, 0) << converted.err;
    const test::CommandResult described = RunCommand({"isoinfo", "-d", "-i", At("out.iso")});
    EXPECT_EQ(described.out.find("NO Rock Ridge present") == npos, c.rockRidge) << c.input << " " << c.options.size();
    if (c.input == "theirs.iso" && c.rockRidge) {
      // Names, modes and links as xorriso wrote them come through a save.
      EXPECT_EQ(XorrisoRockRidgeTree(At("out.iso")), XorrisoRockRidgeTree(At("theirs.iso")));
    }
  }
}

}  // namespace
}  // namespace voluminar
