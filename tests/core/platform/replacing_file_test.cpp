#include "core/platform/replacing_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "support/temp_tree.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const ReplacingFile& file, const std::string& text) {
  ASSERT_EQ(::write(file.Descriptor(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ReplacingFileTest : public ::testing::Test {
 protected:
  std::string At(const std::string& name) const { return (tree.Path() / name).string(); }
  test::TempTree tree;
};

// Until Commit only the temporary, beside the final name, holds the new bytes; the final
// name keeps its old file (or stays absent) whatever happens to the temporary.
TEST_F(ReplacingFileTest, TheFinalNameChangesOnlyOnCommit) {
  enum class End { Commit, Discard, Destroy };
  for (const bool existed : {false, true}) {
    for (const End end : {End::Commit, End::Discard, End::Destroy}) {
      SCOPED_TRACE(testing::Message() << "existed " << existed << " end " << static_cast<int>(end));
      fs::remove_all(At("disc.iso"));
      if (existed) tree.File("disc.iso", "old image");
      const std::vector<std::string> before = Names(tree.Path());
      {
        ReplacingFile file(At("disc.iso"));
        EXPECT_EQ(file.Replaces(), existed);
        Put(file, "new image");
        ASSERT_EQ(file.TemporaryName().front(), '.');
        std::vector<std::string> during = before;
        during.push_back(file.TemporaryName());
        std::sort(during.begin(), during.end());
        EXPECT_EQ(Names(tree.Path()), during);
        EXPECT_EQ(fs::exists(At("disc.iso")), existed);
        if (existed) {
          EXPECT_EQ(ReadAll(At("disc.iso")), "old image");
        }
        if (end == End::Commit) file.Commit();
        if (end == End::Discard) file.Discard();
      }
      if (end == End::Commit) {
        EXPECT_EQ(Names(tree.Path()), std::vector<std::string>{"disc.iso"});
        EXPECT_EQ(ReadAll(At("disc.iso")), "new image");
      } else {
        EXPECT_EQ(Names(tree.Path()), before);
        if (existed) {
          EXPECT_EQ(ReadAll(At("disc.iso")), "old image");
        }
      }
    }
  }
}

// Two writers of one name never share a temporary; the last to commit wins whole.
TEST_F(ReplacingFileTest, TwoWritersOfOneNameEachWriteTheirOwnFile) {
  ReplacingFile first(At("out.iso"));
  ReplacingFile second(At("out.iso"));
  EXPECT_NE(first.TemporaryName(), second.TemporaryName());
  Put(first, std::string(5000, 'a'));
  Put(second, std::string(3000, 'b'));
  second.Commit();
  EXPECT_EQ(ReadAll(At("out.iso")), std::string(3000, 'b'));
  first.Commit();
  EXPECT_EQ(ReadAll(At("out.iso")), std::string(5000, 'a'));
  EXPECT_EQ(Names(tree.Path()), std::vector<std::string>{"out.iso"});
}

TEST_F(ReplacingFileTest, ReplacedFileKeepsItsPermissions) {
  tree.File("private.iso", "old");
  ASSERT_EQ(::chmod(At("private.iso").c_str(), 0640), 0);
  ReplacingFile file(At("private.iso"));
  file.Commit();
  struct stat st {};
  ASSERT_EQ(::stat(At("private.iso").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A link at the final name leads to the file replaced; the temporary lies beside that file,
// so the rename never crosses file systems.
TEST_F(ReplacingFileTest, LinkAtTheFinalNameLeadsToTheReplacedFile) {
  tree.File("real/disc.iso", "old");
  fs::create_symlink("real/disc.iso", At("disc.iso"));
  fs::create_symlink("real/nothing.iso", At("dangling.iso"));
  {
    ReplacingFile file(At("disc.iso"));
    EXPECT_EQ(Names(tree.Path() / "real"), (std::vector<std::string>{file.TemporaryName(), "disc.iso"}));
    Put(file, "new");
    file.Commit();
  }
  EXPECT_TRUE(fs::is_symlink(At("disc.iso")));
  EXPECT_EQ(ReadAll(At("real/disc.iso")), "new");

  ReplacingFile dangling(At("dangling.iso"));
  dangling.Commit();
  EXPECT_FALSE(fs::is_symlink(At("dangling.iso")));
  EXPECT_FALSE(fs::exists(At("real/nothing.iso")));
}

// Names without a file part, folders and files that are not regular ones take no output, and
// refusing them leaves nothing behind. A pipe is refused without opening it (which would
// block until a reader came).
TEST_F(ReplacingFileTest, RefusesWhatIsNoRegularFile) {
  tree.Folder("sub");
  ASSERT_EQ(::mkfifo(At("pipe").c_str(), 0600), 0);
  fs::create_symlink("pipe", At("to-pipe"));
  fs::create_symlink("sub", At("to-sub"));
  const std::vector<std::string> before = Names(tree.Path());
  for (const std::string& name :
       {std::string(), At("sub"), At("sub/"), At("new/"), At("."), At(".."), At("sub/."), At("pipe"),
        At("to-pipe"), At("to-sub"), std::string("/dev/null"), At("missing/out.iso")}) {
    SCOPED_TRACE(name);
    try {
      ReplacingFile file(name);
      ADD_FAILURE() << "accepted";
    } catch (const std::system_error& error) {
      EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
    }
  }
  EXPECT_EQ(Names(tree.Path()), before);
  EXPECT_TRUE(Names(tree.Path() / "sub").empty());
}

// A rename that fails (here a folder took the final name meanwhile) fails the commit, names
// the file and leaves no temporary.
TEST_F(ReplacingFileTest, FailedCommitRemovesTheTemporary) {
  ReplacingFile file(At("out.iso"));
  Put(file, "data");
  tree.Folder("out.iso/inside");
  try {
    file.Commit();
    ADD_FAILURE() << "committed over a folder";
  } catch (const std::system_error& error) {
    EXPECT_NE(std::string(error.what()).find(At("out.iso")), std::string::npos) << error.what();
  }
  EXPECT_EQ(Names(tree.Path()), std::vector<std::string>{"out.iso"});
  EXPECT_TRUE(fs::is_directory(At("out.iso/inside")));
}

// In a folder already open (extraction) the name is one component, a link there is replaced
// rather than followed out of the folder, and messages show the given path.
TEST_F(ReplacingFileTest, InAnOpenFolderALinkIsReplacedNotFollowed) {
  tree.File("outside", "keep me");
  tree.Folder("into/sub");
  fs::create_symlink("../outside", At("into/link"));
  const int folder = ::open(At("into").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  {
    ReplacingFile file(folder, "link", "shown/link");
    EXPECT_TRUE(file.Replaces());
    Put(file, "extracted");
    file.Commit();
  }
  EXPECT_FALSE(fs::is_symlink(At("into/link")));
  EXPECT_EQ(ReadAll(At("into/link")), "extracted");
  EXPECT_EQ(ReadAll(At("outside")), "keep me");
  for (const char* refused : {"sub", "", "..", "a/b"}) {
    SCOPED_TRACE(refused);
    try {
      ReplacingFile file(folder, refused, std::string("shown/") + refused);
      ADD_FAILURE() << "accepted";
    } catch (const std::system_error& error) {
      EXPECT_NE(std::string(error.what()).find(std::string("shown/") + refused), std::string::npos) << error.what();
    }
  }
  EXPECT_EQ(Names(tree.Path() / "into"), (std::vector<std::string>{"link", "sub"}));
  ::close(folder);
}

// A new file in an open folder has no name until it is whole; a file that took the name
// meanwhile is replaced whole, and a discarded one leaves nothing behind.
TEST_F(ReplacingFileTest, NewFileInAnOpenFolderAppearsOnlyWhole) {
  tree.Folder("into");
  const int folder = ::open(At("into").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  {
    ReplacingFile file(folder, "new.txt", "shown/new.txt", true);
    Put(file, "whole");
    EXPECT_TRUE(Names(tree.Path() / "into").empty());
    file.Commit();
  }
  EXPECT_EQ(ReadAll(At("into/new.txt")), "whole");
  {
    ReplacingFile file(folder, "raced.txt", "shown/raced.txt", true);
    Put(file, "ours");
    tree.File("into/raced.txt", "theirs");
    file.Commit();
  }
  EXPECT_EQ(ReadAll(At("into/raced.txt")), "ours");
  {
    ReplacingFile file(folder, "dropped.txt", "shown/dropped.txt", true);
    Put(file, "half");
  }
  EXPECT_EQ(Names(tree.Path() / "into"), (std::vector<std::string>{"new.txt", "raced.txt"}));
  ::close(folder);
}

}  // namespace
}  // namespace voluminar
