/*
 * Checks two questions about a path that are settled by where it leads: whether it ends up in a
 * system device folder, and whether it names a file already in a set. Both tests build links in a
 * temporary tree and run a table of spellings against it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/platform/device_folder.h"
#include "core/platform/same_file.h"
#include "support/temp_tree.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;

// Where a name leads once its links are followed is what counts, not how it is spelled.
TEST(DeviceFolderProblem, NamesThatEndUpAmongTheSystemsDevices) {
  test::TempTree tree;
  fs::create_directory_symlink("/dev", tree.Path() / "devices");
  fs::create_directory_symlink("/proc/self", tree.Path() / "self");
  fs::create_directory(tree.Path() / "dev");
  // Whole components are compared after links and .. are resolved, so /devices and a folder merely
  // called dev pass. The target need not exist, and /dev/shm is the exception inside /dev.
  const struct {
    std::string path;
    std::string folder;  // "" when the name is fine
  } cases[] = {
      {"/dev/null.bin", "/dev"},
      {"/dev/null", "/dev"},
      {"/dev/new/deeper/x.iso", "/dev"},
      {"/proc/x.iso", "/proc"},
      {"/sys/kernel/x.iso", "/sys"},
      {"/tmp/../dev/x.iso", "/dev"},
      {(tree.Path() / "devices/x.iso").string(), "/dev"},
      {(tree.Path() / "self/x.iso").string(), "/proc"},
      {"/dev/shm/x.iso", ""},
      {"/devices/x.iso", ""},
      {"/tmp/dev/x.iso", ""},
      {(tree.Path() / "dev/x.iso").string(), ""},
  };
  for (const auto& c : cases) {
    const std::string problem = DeviceFolderProblem(c.path);
    if (c.folder.empty()) {
      EXPECT_EQ(problem, "") << c.path;
    } else {
      // The message quotes the path as it was given but names the folder it resolves to.
      EXPECT_EQ(problem, "'" + c.path + "' lies in " + c.folder +
                             ", where the system keeps devices and its own state, not files: choose a folder for files.");
    }
  }
}

TEST(FileSet, FindsAMemberByEveryNameThatLeadsToIt) {
  test::TempTree tree;
  const fs::path file = tree.File("a.wav", "samples");
  tree.File("copy.wav", "samples");
  fs::create_symlink("a.wav", tree.Path() / "link");
  fs::create_symlink("link", tree.Path() / "link2");
  fs::create_hard_link(file, tree.Path() / "hard");
  // Find returns the name stored here, whichever alias was asked for. The missing name matches
  // nothing, not even itself, and copy.wav shows that equal contents do not make a member.
  const FileSet set({file.string(), (tree.Path() / "missing").string()});
  const struct {
    const char* name;
    bool member;
  } cases[] = {{"a.wav", true}, {"link", true}, {"link2", true}, {"hard", true}, {"./a.wav", true},
               {"copy.wav", false}, {"missing", false}, {"dangling", false}};
  fs::create_symlink("nowhere", tree.Path() / "dangling");
  for (const auto& c : cases)
    EXPECT_EQ(set.Find((tree.Path() / c.name).string()), c.member ? file.string() : "") << c.name;
}

}  // namespace
}  // namespace voluminar
