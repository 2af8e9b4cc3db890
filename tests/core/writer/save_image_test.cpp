/*
 * Saves whole projects through SaveImage and inspects the files that result: the block layout of
 * the image, the names and contents of cue/bin pairs, and what remains after a refusal, a failure
 * or a cancel. Sources come from AddLocal and outputs go to the top of a temporary tree, so a
 * listing of that folder shows stray files too. Messages land in the fixture's interaction.boxes,
 * where their number tells a target refused beforehand (one box) from a source that fails during
 * the save (two).
 */
#include "core/writer/save_image.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/project_fixture.h"
#include "support/temp_tree.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;
using Box = test::Box;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives the tests short ways to name, list and read outputs. The expected listings leave out the
// AddLocal sources, so those must stay out of the tree's top folder.
class SaveTest : public test::LocalFilesTest {
 protected:
  std::string Out(const std::string& name) const { return (tree.Path() / name).string(); }
  std::vector<std::string> OutputFiles() const {
    std::vector<std::string> names;
    // Folders, pipes and links to devices are left out, and the names are sorted because a
    // directory iterator gives them in no fixed order.
    for (const auto& entry : fs::directory_iterator(tree.Path()))
      if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Points into the given string, which must outlive the result.
  static const uint8_t* Block(const std::string& image, uint32_t lba) {
    return reinterpret_cast<const uint8_t*>(image.data()) + std::size_t{lba} * 2048;
  }
};

TEST_F(SaveTest, EmptyProjectIsTwentyThreeBlocks) {
  ASSERT_TRUE(project.SaveImage(Out("empty.iso")));
  const std::string image = ReadAll(Out("empty.iso"));
  // 23 blocks of 2048 bytes: 16 of zeros, three descriptors at 16 to 18, path tables at 19 and 20,
  // and the two root directories at 21 and 22.
  ASSERT_EQ(image.size(), 47104u);
  EXPECT_EQ(image.substr(0, 32768), std::string(32768, '\0'));
  const uint8_t *pvd = Block(image, 16), *svd = Block(image, 17), *end = Block(image, 18);
  EXPECT_EQ(pvd[0], 1);
  EXPECT_EQ(svd[0], 2);
  EXPECT_EQ(end[0], 255);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(end + 1), 6), "CD001\x01");
  for (const uint8_t* d : {pvd, svd}) {
    // The volume size stands in both byte orders, at 80 and 84. The path table size at 132 is 10:
    // 8 bytes, the root's 1-byte name and a pad. The root's own 34-byte record starts at 156.
    EXPECT_EQ(GetLe32(d + 80), 23u);
    EXPECT_EQ(GetBe32(d + 84), 23u);
    EXPECT_EQ(GetLe32(d + 132), 10u);
    EXPECT_EQ(d[156], 34);
    EXPECT_EQ(d[156 + 32], 1);
  }
  EXPECT_EQ(GetLe32(pvd + 140), 19u);
  EXPECT_EQ(GetLe32(svd + 140), 20u);
  EXPECT_EQ(GetLe32(pvd + 156 + 2), 21u);
  EXPECT_EQ(GetLe32(svd + 156 + 2), 22u);
  // The path table must give the same root extent as the descriptor; in a path table record it
  // stands at offset 2.
  EXPECT_EQ(GetLe32(Block(image, 19) + 2), 21u);
  EXPECT_EQ(GetLe32(Block(image, 20) + 2), 22u);
  // "." and ".." of the root differ only in the identifier.
  const uint8_t* root = Block(image, 21);
  // The first 33 bytes of both records must match; the identifier after them is 0 for "." and 1
  // for "..".
  EXPECT_EQ(0, std::memcmp(root, root + 34, 33));
  EXPECT_EQ(root[33], 0);
  EXPECT_EQ(root[34 + 33], 1);
  EXPECT_EQ(GetLe32(root + 2), 21u);
  EXPECT_EQ(GetLe32(Block(image, 22) + 2), 22u);
}

TEST_F(SaveTest, FileDataIsPaddedToWholeBlocks) {
  AddLocal("empty", 0);
  TDirRec* three = AddLocal("three", 3000);
  AddLocal("one", 1);
  ASSERT_TRUE(project.SaveImage(Out("data.iso")));
  const std::string image = ReadAll(Out("data.iso"));
  const std::string source = ReadAll(three->SourcePath);
  const std::size_t at = std::size_t{three->IsoEntry.Extent()} * 2048;
  EXPECT_EQ(image.substr(at, 3000), source);
  // 3000 bytes take two blocks, 4096 bytes, so 1096 bytes of padding follow. The empty file adds
  // no block.
  EXPECT_EQ(image.substr(at + 3000, 1096), std::string(1096, '\0'));
  EXPECT_EQ(image.size() % 2048, 0u);
  EXPECT_EQ(image.size(), (23u + 2 + 1) * 2048);  // 23 blocks of structure, then the data
}

TEST_F(SaveTest, CueBinPairHoldsTheSameBlocksAsTheIso) {
  AddLocal("a.txt", 5000);
  AddLocal("b.txt", 0);
  ASSERT_TRUE(project.SaveImage(Out("Disc.cue")));
  ASSERT_TRUE(project.SaveImage(Out("Disc.iso")));
  EXPECT_EQ(OutputFiles(), (std::vector<std::string>{"Disc.bin", "Disc.cue", "Disc.iso"}));
  EXPECT_EQ(ReadAll(Out("Disc.bin")), ReadAll(Out("Disc.iso")));
  EXPECT_EQ(ReadAll(Out("Disc.cue")),
            "FILE \"Disc.bin\" BINARY\r\nREM SESSION 01\r\n    TRACK 01 MODE1/2048\r\n        INDEX 01 00:00:00\r\n");
}

// The extension, whatever its case, chooses the container; the names are written as given,
// and a pair's other file follows an all upper case extension.
TEST_F(SaveTest, OutputsKeepTheGivenSpelling) {
  AddLocal("a.txt", 10);
  const struct {
    const char* target;
    std::vector<std::string> written;  // the sheet first for a pair
  } cases[] = {
      {"OUT.ISO", {"OUT.ISO"}},
      {"Out.Iso", {"Out.Iso"}},
      {"DISC.CUE", {"DISC.CUE", "DISC.BIN"}},
      {"Disc.Cue", {"Disc.Cue", "Disc.bin"}},
      {"DISC.BIN", {"DISC.CUE", "DISC.BIN"}},
      {"disc", {"disc.cue", "disc.bin"}},
      {"disc.img", {"disc.cue", "disc.bin"}},
      {"my.disc.iso.IMG", {"my.disc.iso.cue", "my.disc.iso.bin"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    // A folder for each target lets the listing be compared exactly, so a stray file fails the
    // case.
    const fs::path folder = tree.Folder(c.target + std::string(".out"));
    ASSERT_TRUE(project.SaveImage((folder / c.target).string())) << testing::PrintToString(interaction.Texts());
    std::vector<std::string> written = c.written;
    std::sort(written.begin(), written.end());
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, written);
    if (c.written.size() == 2) {
      // The sheet has to name the data file as it was spelled on disk. The 7 counts FILE, a space
      // and the two quotes.
      EXPECT_EQ(ReadAll(folder / c.written[0]).substr(0, 7 + c.written[1].size()), "FILE \"" + c.written[1] + "\"");
    }
  }
}

// Names that give no file, folders, devices and pipes are refused before anything is written
// (they used to give hidden ".bin"/".cue" files, or a write to the device).
TEST_F(SaveTest, TargetsThatAreNoFileAreRefused) {
  AddLocal("a.txt", 10);
  tree.Folder("sub");
  // "pair.cue" is free as a name, but its data file would land on this folder, so the pair has to
  // be refused as well.
  tree.Folder("pair.bin");
  ASSERT_EQ(::mkfifo(Out("pipe.iso").c_str(), 0600), 0);
  fs::create_symlink("sub", Out("to-sub.iso"));
  fs::create_symlink("/dev/null", Out("null.iso"));
  const struct {
    std::string target;
    const char* says;
  } cases[] = {
      {"", "The image needs a file name."},
      {".", "'.' names a folder; the image needs a file name."},
      {"..", "'..' names a folder; the image needs a file name."},
      {Out("sub/"), "names a folder"},
      {Out("new/"), "names a folder"},
      {Out("sub"), "names a folder"},
      {Out("sub/.."), "names a folder"},
      {Out("to-sub.iso"), "names a folder"},
      {Out("pair.cue"), "pair.bin' names a folder"},
      {Out("pipe.iso"), "is not a regular file"},
      {Out("null.iso"), "null.iso' is not a regular file"},
  };
  const std::vector<std::string> before = OutputFiles();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    interaction.boxes.clear();
    EXPECT_FALSE(project.SaveImage(c.target));
    // A refusal gives this one message, without the general save error that follows when a source
    // cannot be read.
    ASSERT_EQ(interaction.boxes.size(), 1u) << testing::PrintToString(interaction.Texts());
    EXPECT_EQ(interaction.boxes[0].kind, Box::Kind::Error);
    EXPECT_NE(interaction.boxes[0].text.find(c.says), std::string::npos) << interaction.boxes[0].text;
  }
  EXPECT_EQ(OutputFiles(), before);
  // The listing covers only the top folder, so a file dropped inside a named folder is looked for
  // here.
  EXPECT_TRUE(fs::is_empty(Out("sub")));
  EXPECT_TRUE(fs::is_empty(Out("pair.bin")));
}

// Both files of a pair are whole before either is renamed into place, the data file first;
// nothing but temporaries is ever created in the folder.
TEST_F(SaveTest, PairIsWrittenUnderTemporariesAndRenamedDataFileFirst) {
  AddLocal("a.txt", 5000);
  tree.File("disc.bin", "old data");
  tree.File("disc.cue", "old sheet");
  // Non-blocking, so that the read loop below ends once the queue is empty instead of waiting. The
  // watch is set after the old files are made, which keeps their events out.
  const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, tree.Path().c_str(), IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO), 0);
  ASSERT_TRUE(project.SaveImage(Out("disc.cue")));

  std::vector<std::pair<uint32_t, std::string>> events;
  alignas(inotify_event) char buffer[16384];
  for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      events.emplace_back(event->mask & (IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO), event->len ? event->name : "");
      // Events vary in length: each is the fixed head plus len bytes of name.
      at += sizeof(inotify_event) + event->len;
    }
  }
  ::close(watch);
  std::vector<std::string> renamed;
  // firstRename starts past the last event so that the minimum finds the earliest rename; with no
  // rename at all it stays there.
  std::size_t firstRename = events.size(), lastClose = 0, closes = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const auto& [mask, name] = events[i];
    if (mask == IN_CREATE) {
      // A create under a final name would mean that the output was opened in place, where a failed
      // save would already have damaged the old file.
      EXPECT_TRUE(name.front() == '.' && name.ends_with(".part")) << name;
    } else if (mask == IN_CLOSE_WRITE) {
      lastClose = i;
      ++closes;
    } else if (mask == IN_MOVED_TO) {
      renamed.push_back(name);
      firstRename = std::min(firstRename, i);
    }
  }
  EXPECT_EQ(renamed, (std::vector<std::string>{"disc.bin", "disc.cue"}));
  EXPECT_EQ(closes, 2u);
  // If the last close comes before the first rename, both files were complete before either old
  // one was replaced.
  EXPECT_LT(lastClose, firstRename);
  EXPECT_EQ(OutputFiles(), (std::vector<std::string>{"disc.bin", "disc.cue"}));
  EXPECT_EQ(ReadAll(Out("disc.bin")).substr(32769, 5), "CD001");
}

// A project file that is also the target is read from its old file while the new one is
// written beside it (it used to be truncated first, and the save failed with it gone).
TEST_F(SaveTest, SaveOverOneOfItsSourceFilesHoldsItsOldBytes) {
  TDirRec* source = AddLocal("inner.iso", 5000);
  const std::string original = ReadAll(source->SourcePath);
  ASSERT_TRUE(project.SaveImage(source->SourcePath)) << testing::PrintToString(interaction.Texts());
  const std::string image = ReadAll(source->SourcePath);
  // The extent is the one this save assigned, so it can be read from the entry only afterwards.
  EXPECT_EQ(image.substr(std::size_t{source->IsoEntry.Extent()} * 2048, 5000), original);
  std::vector<std::string> beside;
  for (const auto& entry : fs::directory_iterator(fs::path(source->SourcePath).parent_path()))
    beside.push_back(entry.path().filename().string());
  EXPECT_EQ(beside, std::vector<std::string>{"inner.iso"});
}

TEST_F(SaveTest, WithoutJolietTheSupplementaryDescriptorHasNoEscape) {
  AddLocal("a.txt", 10);
  VolumeProperties properties = project.ReadVolumeProperties();
  properties.joliet = false;
  project.ApplyVolumeProperties(properties);
  ASSERT_TRUE(project.SaveImage(Out("plain.iso")));
  const std::string image = ReadAll(Out("plain.iso"));
  // Byte 88 of the descriptor at block 17 holds the escape sequence by which readers know a Joliet
  // tree. With zeros there the descriptor remains, but it does not announce Joliet.
  EXPECT_EQ(image.substr(17 * 2048 + 88, 3), std::string(3, '\0'));
  // Turning Joliet back on gives it back to the next save.
  properties.joliet = true;
  project.ApplyVolumeProperties(properties);
  ASSERT_TRUE(project.SaveImage(Out("joliet.iso")));
  EXPECT_EQ(ReadAll(Out("joliet.iso")).substr(17 * 2048 + 88, 3), "\x25\x2F\x40");
}

// A failed save leaves the outputs exactly as they were: absent, or the old files.
TEST_F(SaveTest, FailedSaveLeavesTheOldOutputs) {
  TDirRec* gone = AddLocal("gone.txt", 100);
  // The project still lists the file, so the loss is met only when the save comes to read it.
  fs::remove(gone->SourcePath);
  for (const bool existed : {false, true}) {
    for (const char* target : {"out.iso", "out.cue"}) {
      SCOPED_TRACE(testing::Message() << target << " existed " << existed);
      // Clears what the round before left, so that each round starts from no outputs or from all
      // three old ones.
      for (const auto& entry : fs::directory_iterator(tree.Path()))
        if (entry.is_regular_file()) fs::remove(entry.path());
      if (existed) {
        for (const char* old : {"out.iso", "out.bin", "out.cue"}) tree.File(old, std::string("old ") + old);
      }
      const std::vector<std::string> before = OutputFiles();
      interaction.boxes.clear();
      EXPECT_FALSE(project.SaveImage(Out(target)));
      // The first box names the source at fault and the second gives the general failure.
      ASSERT_EQ(interaction.boxes.size(), 2u);
      EXPECT_NE(interaction.boxes[0].text.find(gone->SourcePath), std::string::npos);
      EXPECT_EQ(interaction.boxes[1], (Box{Box::Kind::Error, "Error occued when saving image file."}));
      EXPECT_EQ(OutputFiles(), before);
      for (const std::string& old : before) EXPECT_EQ(ReadAll(Out(old)), "old " + old);
    }
  }
}

TEST_F(SaveTest, SourceThatChangedSizeFailsTheSave) {
  TDirRec* file = AddLocal("grows.txt", 100);
  // The size was taken as 100 when the file was added, and the layout rests on it; four more bytes
  // would no longer match the extent given to the file.
  std::ofstream(file->SourcePath, std::ios::app) << "more";
  EXPECT_FALSE(project.SaveImage(Out("out.iso")));
  EXPECT_NE(interaction.boxes.at(0).text.find("changed size"), std::string::npos);
  EXPECT_TRUE(OutputFiles().empty());
}

TEST_F(SaveTest, CancelledSaveLeavesTheOldOutputsAndSaysNothing) {
  for (int i = 0; i < 5; ++i) AddLocal("f" + std::to_string(i), 10);
  tree.File("out.cue", "old sheet");
  // Counted from the pumps so far, since adding the files may already have used some.
  interaction.cancelAfterPumps = interaction.eventPumps + 6;
  EXPECT_FALSE(project.SaveImage(Out("out.cue")));
  EXPECT_TRUE(interaction.boxes.empty());
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{"out.cue"});
  EXPECT_EQ(ReadAll(Out("out.cue")), "old sheet");
}

TEST_F(SaveTest, TooManyDirectoriesAreRefusedBeforeWriting) {
  // Path table records hold the parent's number in 16 bits, so 65,535 is the highest position they
  // can name, and one more directory has to be refused.
  for (int i = 0; i < 65535; ++i) Folder("f");  // with the root: 65,536
  EXPECT_FALSE(project.SaveImage(Out("many.iso")));
  ASSERT_EQ(interaction.boxes.size(), 1u);
  EXPECT_NE(interaction.boxes[0].text.find("65536 folders"), std::string::npos);
  EXPECT_TRUE(OutputFiles().empty());
}

// Saving over the opened image leaves no temporary and touches no other file of a similar name.
TEST_F(SaveTest, InPlaceSaveReplacesTheOpenedImage) {
  AddLocal("a.txt", 3000);
  std::ofstream(Out("a.iso")) << "old image";
  std::ofstream(Out("a0.iso")) << "someone else's";
  project.FImageFile = Out("a.iso");
  ASSERT_TRUE(project.SaveImage(Out("a.iso")));
  // "a.iso" sorts before "a0.iso" because a dot comes before a digit.
  EXPECT_EQ(OutputFiles(), (std::vector<std::string>{"a.iso", "a0.iso"}));
  EXPECT_EQ(ReadAll(Out("a0.iso")), "someone else's");
  EXPECT_EQ(ReadAll(Out("a.iso")).substr(32769, 5), "CD001");
}

TEST_F(SaveTest, InPlaceSaveOfAPairNamesTheFinalDataFile) {
  AddLocal("a.txt", 3000);
  std::ofstream(Out("x.cue")) << "old sheet";
  std::ofstream(Out("x.bin")) << "old data";
  std::ofstream(Out("x0.cue")) << "taken";
  project.FImageFile = Out("x.cue");
  project.FDataFile = Out("x.bin");
  ASSERT_TRUE(project.SaveImage(Out("x.cue")));
  EXPECT_EQ(OutputFiles(), (std::vector<std::string>{"x.bin", "x.cue", "x0.cue"}));
  // The sheet is written while the data sits under a temporary name, yet it must give the final
  // one.
  EXPECT_EQ(ReadAll(Out("x.cue")).substr(0, 21), "FILE \"x.bin\" BINARY\r\n");
  EXPECT_EQ(ReadAll(Out("x.bin")).substr(32769, 5), "CD001");
}

// A full disk (here a file-size limit) fails the save and leaves the opened image as it was.
TEST_F(SaveTest, FullDiskLeavesTheOpenedImageUntouched) {
  AddLocal("big.bin", 3 << 20);
  std::ofstream(Out("a.iso")) << "old image";
  project.FImageFile = Out("a.iso");
  // Runs in the child process that EXPECT_EXIT starts, so neither the limit nor the exit touches
  // the other tests. Ignoring SIGXFSZ makes a write past 1 MiB return an error instead of killing
  // the child, and the 3 MiB source is sure to pass it. Status 0 means that the save failed and
  // said so.
  const auto saveUnderLimit = [&] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1 << 20, 1 << 20};
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool saved = project.SaveImage(Out("a.iso"));
    const bool told = !interaction.boxes.empty() && interaction.boxes.back().text == "Error occued when saving image file.";
    std::exit(!saved && told ? 0 : 1);
  };
  EXPECT_EXIT(saveUnderLimit(), ::testing::ExitedWithCode(0), "");
  // Back in the parent, which sees the folder as the child left it: no temporary, and the old
  // bytes in place.
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{"a.iso"});
  EXPECT_EQ(ReadAll(Out("a.iso")), "old image");
}

}  // namespace
}  // namespace voluminar
