#include "core/writer/save_image.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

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

class SaveTest : public test::LocalFilesTest {
 protected:
  std::string Out(const std::string& name) const { return (tree.Path() / name).string(); }
  std::vector<std::string> OutputFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(tree.Path()))
      if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static const uint8_t* Block(const std::string& image, uint32_t lba) {
    return reinterpret_cast<const uint8_t*>(image.data()) + std::size_t{lba} * 2048;
  }
};

TEST_F(SaveTest, EmptyProjectIsTwentyThreeBlocks) {
  ASSERT_TRUE(project.SaveImage(Out("empty.iso")));
  const std::string image = ReadAll(Out("empty.iso"));
  ASSERT_EQ(image.size(), 47104u);
  EXPECT_EQ(image.substr(0, 32768), std::string(32768, '\0'));
  const uint8_t *pvd = Block(image, 16), *svd = Block(image, 17), *end = Block(image, 18);
  EXPECT_EQ(pvd[0], 1);
  EXPECT_EQ(svd[0], 2);
  EXPECT_EQ(end[0], 255);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(end + 1), 6), "CD001\x01");
  for (const uint8_t* d : {pvd, svd}) {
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
  EXPECT_EQ(GetLe32(Block(image, 19) + 2), 21u);
  EXPECT_EQ(GetLe32(Block(image, 20) + 2), 22u);
  // "." and ".." of the root differ only in the identifier.
  const uint8_t* root = Block(image, 21);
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
  ASSERT_TRUE(project.SaveImage(Out("data.ISO")));
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{"data.iso"});
  const std::string image = ReadAll(Out("data.iso"));
  const std::string source = ReadAll(three->SourcePath);
  const std::size_t at = std::size_t{three->IsoEntry.Extent()} * 2048;
  EXPECT_EQ(image.substr(at, 3000), source);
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

TEST_F(SaveTest, WithoutJolietTheSupplementaryDescriptorHasNoEscape) {
  AddLocal("a.txt", 10);
  VolumeProperties properties = project.ReadVolumeProperties();
  properties.joliet = false;
  project.ApplyVolumeProperties(properties);
  ASSERT_TRUE(project.SaveImage(Out("plain.iso")));
  const std::string image = ReadAll(Out("plain.iso"));
  EXPECT_EQ(image.substr(17 * 2048 + 88, 3), std::string(3, '\0'));
  // Turning Joliet back on gives it back to the next save.
  properties.joliet = true;
  project.ApplyVolumeProperties(properties);
  ASSERT_TRUE(project.SaveImage(Out("joliet.iso")));
  EXPECT_EQ(ReadAll(Out("joliet.iso")).substr(17 * 2048 + 88, 3), "\x25\x2F\x40");
}

TEST_F(SaveTest, MissingSourceFailsAndLeavesNoOutput) {
  TDirRec* gone = AddLocal("gone.txt", 100);
  fs::remove(gone->SourcePath);
  for (const char* target : {"out.iso", "out.cue"}) {
    interaction.boxes.clear();
    EXPECT_FALSE(project.SaveImage(Out(target)));
    ASSERT_EQ(interaction.boxes.size(), 2u) << target;
    EXPECT_NE(interaction.boxes[0].text.find(gone->SourcePath), std::string::npos);
    EXPECT_EQ(interaction.boxes[1], (Box{Box::Kind::Error, "Error occued when saving image file."}));
    EXPECT_TRUE(OutputFiles().empty()) << target;
  }
}

TEST_F(SaveTest, SourceThatChangedSizeFailsTheSave) {
  TDirRec* file = AddLocal("grows.txt", 100);
  std::ofstream(file->SourcePath, std::ios::app) << "more";
  EXPECT_FALSE(project.SaveImage(Out("out.iso")));
  EXPECT_NE(interaction.boxes.at(0).text.find("changed size"), std::string::npos);
  EXPECT_TRUE(OutputFiles().empty());
}

TEST_F(SaveTest, CancelledSaveLeavesNoOutputAndSaysNothing) {
  for (int i = 0; i < 5; ++i) AddLocal("f" + std::to_string(i), 10);
  interaction.cancelAfterPumps = interaction.eventPumps + 6;
  EXPECT_FALSE(project.SaveImage(Out("out.cue")));
  EXPECT_TRUE(interaction.boxes.empty());
  EXPECT_TRUE(OutputFiles().empty());
}

TEST_F(SaveTest, TooManyDirectoriesAreRefusedBeforeWriting) {
  for (int i = 0; i < 65535; ++i) Folder("f");  // with the root: 65,536
  EXPECT_FALSE(project.SaveImage(Out("many.iso")));
  ASSERT_EQ(interaction.boxes.size(), 1u);
  EXPECT_NE(interaction.boxes[0].text.find("65536 folders"), std::string::npos);
  EXPECT_TRUE(OutputFiles().empty());
}

// Saving over the opened image goes through the first free numbered name.
TEST_F(SaveTest, InPlaceSaveReplacesTheOpenedImage) {
  AddLocal("a.txt", 3000);
  std::ofstream(Out("a.iso")) << "old image";
  std::ofstream(Out("a0.iso")) << "someone else's";
  project.FImageFile = Out("a.iso");
  ASSERT_TRUE(project.SaveImage(Out("a.iso")));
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
  EXPECT_EQ(ReadAll(Out("x.cue")).substr(0, 21), "FILE \"x.bin\" BINARY\r\n");
  EXPECT_EQ(ReadAll(Out("x.bin")).substr(32769, 5), "CD001");
}

// A full disk (here a file-size limit) fails the save and leaves the opened image as it was.
TEST_F(SaveTest, FullDiskLeavesTheOpenedImageUntouched) {
  AddLocal("big.bin", 3 << 20);
  std::ofstream(Out("a.iso")) << "old image";
  project.FImageFile = Out("a.iso");
  const auto saveUnderLimit = [&] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1 << 20, 1 << 20};
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool saved = project.SaveImage(Out("a.iso"));
    const bool told = !interaction.boxes.empty() && interaction.boxes.back().text == "Error occued when saving image file.";
    std::exit(!saved && told ? 0 : 1);
  };
  EXPECT_EXIT(saveUnderLimit(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{"a.iso"});
  EXPECT_EQ(ReadAll(Out("a.iso")), "old image");
}

}  // namespace
}  // namespace voluminar
