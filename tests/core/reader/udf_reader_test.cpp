// Images with nothing but a UDF file system: mkudffs volumes of each revision, and our own UDF
// bridge with its ISO 9660 part blanked out, changed where needed to hold files in the forms
// other writers use (data inside the entry, long allocation descriptors, several extents).
// What the project reads is checked against the source files and against 7z's UDF reader.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/model/both_endian.h"
#include "core/model/cindervale.h"
#include "core/writer/udf_tag.h"
#include "support/image_fixtures.h"
#include "support/run_command.h"
#include "support/scripted_interaction.h"
#include "support/temp_tree.h"

namespace voluminar {
namespace {

namespace fs = std::filesystem;
using test::Box;

constexpr std::size_t kBlock = 2048;

std::string Random(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(seed >> 16);
  }
  return bytes;
}

uint8_t* At(std::string& image, uint64_t block, std::size_t offset = 0) {
  return reinterpret_cast<uint8_t*>(image.data()) + block * kBlock + offset;
}

// Where our writer put things, read the way any UDF reader finds them.
struct OurUdf {
  std::string& image;

  uint32_t PartitionStart() { return GetLe32(At(image, 34, 188)); }
  // Image block of the file entry of a child of the root, and the image offset of its
  // file identifier descriptor.
  uint64_t EntryOf(const std::string& name, uint64_t* fidOffset = nullptr) {
    const uint8_t* root = At(image, PartitionStart() + 2);
    const uint32_t size = GetLe32(root + 176), position = GetLe32(root + 180);
    const uint64_t data = (uint64_t{PartitionStart()} + position) * kBlock;
    for (uint64_t p = data; p < data + size;) {
      const auto* fid = reinterpret_cast<const uint8_t*>(image.data()) + p;
      const std::size_t nameLength = fid[19], useLength = GetLe16(fid + 36);
      // Our names are 8-bit d-characters when they fit: compression ID 8, then the bytes.
      if (nameLength == name.size() + 1 && std::memcmp(fid + 39 + useLength, name.data(), name.size()) == 0) {
        if (fidOffset) *fidOffset = p;
        return PartitionStart() + GetLe32(fid + 24);
      }
      p += (38 + useLength + nameLength + 3) & ~std::size_t{3};
    }
    ADD_FAILURE() << name << " is not in the root";
    return 0;
  }
  void Retag(uint64_t block, std::size_t length, uint16_t tagId) {
    uint8_t* d = At(image, block);
    MakeTag(d, length, tagId, GetLe16(d + 2), GetLe32(d + 12));
  }
};

class UdfOnlyTest : public ::testing::Test {
 protected:
  test::TempTree temp;
  test::ScriptedInteraction interaction;
  TCindervale project{interaction};

  fs::path Path(const std::string& name) const { return temp.Path() / name; }

  void MakeSource() {
    temp.File("src/small.txt", Random(1000, 1));
    temp.File("src/big.bin", Random(3 * kBlock + 100, 2));
    temp.File("src/empty", "");
    temp.File("src/Sub/Deeper/c.txt", "deep\n");
    temp.File("src/Sub/N\xC3\xA4me mit Umlaut.txt", Random(5000, 3));
    temp.Folder("src/Sub/Nothing");
  }

  // Our own image with UDF, its ISO 9660 descriptors blanked and the recognition sequence
  // moved to block 16, where UDF readers look for it.
  std::string MakeOursUdfOnly() {
    MakeSource();
    TCindervale maker(interaction);
    EXPECT_TRUE(maker.NewProject(kKindData));
    for (const auto& entry : fs::directory_iterator(Path("src"))) {
      FileInfo info;
      EXPECT_TRUE(TCindervale::GetFileInfo(entry.path(), info));
      maker.AddFromDisk(maker.Root(), entry.path(), info.time, info.size, info.isDirectory);
    }
    maker.IncludeFileSystem(2);
    EXPECT_TRUE(maker.SaveImage(Path("ours.iso")));
    return WithoutIsoPart(test::ReadFileBytes(Path("ours.iso")));
  }

  static std::string WithoutIsoPart(std::string image) {
    uint64_t block = 16;
    while (std::memcmp(At(image, block, 1), "CD001", 5) == 0) std::memset(At(image, block++), 0, kBlock);
    const std::string sequence = image.substr(block * kBlock, 3 * kBlock);
    std::memset(At(image, block), 0, 3 * kBlock);
    image.replace(16 * kBlock, 3 * kBlock, sequence);
    return image;
  }

  bool Open(const std::string& image, const std::string& name = "udf.iso") {
    test::WriteFileBytes(Path(name), image);
    return project.OpenImage(Path(name));
  }

  fs::path ExtractAll(const std::string& folder) {
    EXPECT_TRUE(project.ExtractTree(project.Root(), Path(folder), 1));
    return Path(folder);
  }

  fs::path SevenZip(const std::string& image, const std::string& folder) {
    const test::CommandResult result = test::RunCommand({"7z", "x", "-tudf", "-y", "-o" + Path(folder).string(), Path(image).string()});
    EXPECT_EQ(result.exitCode, 0) << result.Describe();
    return Path(folder);
  }
};

// Every revision mkudffs writes with a physical partition and 2048-byte blocks, each form of
// allocation descriptor: the volume opens with its label and an empty root.
TEST_F(UdfOnlyTest, MkudffsVolumesOpenWithTheirLabel) {
  const std::vector<std::vector<std::string>> cases = {
      {"--media-type=hd", "--blocksize=2048", "--udfrev=0x0102"},
      {"--media-type=hd", "--blocksize=2048", "--udfrev=0x0150", "--ad=short"},
      {"--media-type=hd", "--blocksize=2048", "--udfrev=0x0201", "--ad=long"},
      {"--media-type=dvd", "--udfrev=0x0201", "--ad=inicb"},
  };
  for (const auto& options : cases) {
    SCOPED_TRACE(options[2]);
    fs::remove(Path("mk.img"));
    test::WriteFileBytes(Path("mk.img"), std::string(4 << 20, '\0'));
    std::vector<std::string> argv{"mkudffs", "--label=Caf\xC3\xA9 Disc"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(Path("mk.img").string());
    const test::CommandResult made = test::RunCommand(argv);
    ASSERT_EQ(made.exitCode, 0) << made.Describe();

    ASSERT_TRUE(project.OpenImage(Path("mk.img"))) << ::testing::PrintToString(interaction.Texts());
    EXPECT_EQ(project.NodeCount(), 1u);
    EXPECT_FALSE(project.FTreeIncomplete);
    EXPECT_EQ(project.ReadVolumeProperties().texts[kVolumeId], "Caf\xC3\xA9 Disc");
    EXPECT_EQ(project.FFileSystems, kFsIso9660 | kFsJoliet | kFsUdf);
  }
}

// Another writer's UDF (genisoimage -udf, its ISO 9660 part blanked the same way).
TEST_F(UdfOnlyTest, GenisoimageUdfOpens) {
  MakeSource();
  test::Genisoimage({"-udf"}, Path("src"), Path("g.iso"));
  ASSERT_TRUE(Open(WithoutIsoPart(test::ReadFileBytes(Path("g.iso")))));
  EXPECT_TRUE(interaction.boxes.empty()) << ::testing::PrintToString(interaction.Texts());
  EXPECT_EQ(test::ProjectListing(project), test::FolderListing(Path("src")));
  EXPECT_EQ(test::CompareFolders(Path("src"), ExtractAll("out")), "");
}

// What is not read is refused with its reason, never with "Unknown file format.".
TEST_F(UdfOnlyTest, UnreadableVolumesAreRefusedWithTheirReason) {
  const struct {
    std::vector<std::string> options;
    std::string reason;
  } cases[] = {
      {{"--media-type=cdr"}, "virtual partition"},
      {{"--media-type=dvdrw"}, "sparable partition"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    fs::remove(Path("mk.img"));
    test::WriteFileBytes(Path("mk.img"), std::string(4 << 20, '\0'));
    std::vector<std::string> argv{"mkudffs"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.push_back(Path("mk.img").string());
    ASSERT_EQ(test::RunCommand(argv).exitCode, 0);
    interaction.boxes.clear();
    EXPECT_FALSE(project.OpenImage(Path("mk.img")));
    ASSERT_EQ(interaction.boxes.size(), 1u);
    EXPECT_EQ(interaction.boxes[0].kind, Box::Kind::Error);
    EXPECT_NE(interaction.boxes[0].text.find(c.reason), std::string::npos) << interaction.boxes[0].text;
  }
}

// mkudffs' hard-disk default: 512-byte blocks. mkudffs writes an empty volume; a file is put
// in by hand as a UDF writer would, its data starting inside a 2048-byte block of the image.
TEST_F(UdfOnlyTest, VolumeOfSmallBlocksOpensAndExtracts) {
  constexpr std::size_t kSmall = 512;
  test::WriteFileBytes(Path("mk.img"), std::string(4 << 20, '\0'));
  const test::CommandResult made =
      test::RunCommand({"mkudffs", "--media-type=hd", "--blocksize=512", "--label=Small", Path("mk.img").string()});
  if (made.exitCode == 127) GTEST_SKIP() << "mkudffs (package udftools) is not installed";
  ASSERT_EQ(made.exitCode, 0) << made.Describe();
  std::string image = test::ReadFileBytes(Path("mk.img"));
  const auto block = [&](uint64_t n) { return reinterpret_cast<uint8_t*>(image.data()) + n * kSmall; };
  // The partition's start (partition descriptor) and the root's entry (file set descriptor).
  uint32_t partition = 0;
  for (uint64_t n = 0; n < 300 && partition == 0; ++n)
    if (GetLe16(block(n)) == kTagPartition && GetLe32(block(n) + 12) == n) partition = GetLe32(block(n) + 188);
  ASSERT_NE(partition, 0u);
  uint32_t rootAt = 0;
  for (uint64_t n = partition; n < partition + 64 && rootAt == 0; ++n)
    if (GetLe16(block(n)) == kTagFileSet) rootAt = GetLe32(block(n) + 404);
  uint8_t* root = block(partition + rootAt);
  const bool extended = GetLe16(root) != kTagFileEntry;
  const std::size_t base = extended ? 216 : 176, eaAt = extended ? 208 : 168, adAt = extended ? 212 : 172;
  ASSERT_EQ(GetLe16(root + 16 + 18) & 7, 3) << "the root's identifiers lie in its entry";
  ASSERT_EQ(GetLe32(root + eaAt), 0u);

  // The file's entry, made from the root's, and its data at a block that is no multiple of 4.
  const std::string data = Random(70000, 5);
  const uint32_t entryAt = rootAt + 20;
  uint32_t dataAt = entryAt + 1;
  if ((partition + dataAt) % 4 == 0) ++dataAt;
  uint8_t* entry = block(partition + entryAt);
  std::memcpy(entry, root, kSmall);
  entry[16 + 11] = 5;  // a file
  PutLe16(entry + 16 + 18, static_cast<uint16_t>(GetLe16(root + 16 + 18) & ~7));  // short_ad
  PutLe32(entry + 56, static_cast<uint32_t>(data.size()));
  PutLe32(entry + 60, 0);
  PutLe32(entry + (extended ? 72 : 64), static_cast<uint32_t>((data.size() + kSmall - 1) / kSmall));
  if (extended) PutLe32(entry + 64, static_cast<uint32_t>(data.size()));
  PutLe32(entry + adAt, 8);
  std::memset(entry + base, 0, kSmall - base);
  PutLe32(entry + base, static_cast<uint32_t>(data.size()));
  PutLe32(entry + base + 4, dataAt);
  PutLe32(entry + 12, entryAt);
  MakeTag(entry, base + 8, GetLe16(entry), GetLe16(entry + 2), entryAt);
  image.replace((partition + dataAt) * kSmall, data.size(), data);
  ASSERT_NE((partition + dataAt) * kSmall % kBlock, 0u);

  // Its identifier after the root's own, inside the root's entry.
  const std::string name = "b.bin";
  const std::size_t fidSize = (38 + 1 + name.size() + 3) & ~std::size_t{3};
  const uint32_t used = GetLe32(root + adAt);
  uint8_t* fid = root + base + used;
  std::memset(fid, 0, fidSize);
  PutLe16(fid + 16, 1);
  fid[19] = static_cast<uint8_t>(1 + name.size());
  PutLe32(fid + 20, kSmall);
  PutLe32(fid + 24, entryAt);
  fid[38] = 8;
  std::memcpy(fid + 39, name.data(), name.size());
  MakeTag(fid, 39 + name.size(), kTagFileIdentifier, GetLe16(root + 2), rootAt);
  PutLe32(root + adAt, static_cast<uint32_t>(used + fidSize));
  PutLe32(root + 56, static_cast<uint32_t>(used + fidSize));
  if (extended) PutLe32(root + 64, static_cast<uint32_t>(used + fidSize));
  MakeTag(root, base + used + fidSize, GetLe16(root), GetLe16(root + 2), rootAt);

  ASSERT_TRUE(Open(image, "small.img")) << ::testing::PrintToString(interaction.Texts());
  EXPECT_TRUE(interaction.boxes.empty()) << ::testing::PrintToString(interaction.Texts());
  EXPECT_EQ(project.ReadVolumeProperties().texts[kVolumeId], "Small");
  EXPECT_EQ(test::ReadFileBytes(ExtractAll("out") / name), data);
  EXPECT_EQ(test::ReadFileBytes(SevenZip("small.img", "7z") / name), data) << "as 7z reads it";
  // Saved again, the file's bytes come along.
  ASSERT_TRUE(project.SaveImage(Path("saved.iso")));
  EXPECT_EQ(test::ReadFileBytes(SevenZip("saved.iso", "7z-saved") / name), data);
}

// The tree and every byte equal the source files and what 7z reads, whatever form the files'
// data has: one extent each (as we write), inside the entry, and in two separate extents
// given by long allocation descriptors.
TEST_F(UdfOnlyTest, TreeAndBytesEqualSourceAndSevenZip) {
  enum class Form { Extents, InEntry, TwoLongExtents };
  for (const Form form : {Form::Extents, Form::InEntry, Form::TwoLongExtents}) {
    SCOPED_TRACE(static_cast<int>(form));
    test::TempTree round;
    std::string image = MakeOursUdfOnly();
    OurUdf udf{image};
    if (form == Form::InEntry) {
      // small.txt's 1000 bytes move into its entry.
      const uint64_t entry = udf.EntryOf("small.txt");
      uint8_t* fe = At(image, entry);
      const std::string data = image.substr((udf.PartitionStart() + uint64_t{GetLe32(fe + 180)}) * kBlock, 1000);
      PutLe16(fe + 16 + 18, static_cast<uint16_t>((GetLe16(fe + 16 + 18) & ~7) | 3));
      PutLe32(fe + 172, 1000);
      std::memset(fe + 176, 0, kBlock - 176);
      std::memcpy(fe + 176, data.data(), data.size());
      udf.Retag(entry, 176 + 1000, kTagFileEntry);
    } else if (form == Form::TwoLongExtents) {
      // big.bin's first block is copied to a new block at the end of the image (the partition
      // grows to it), and the entry names that block, then the rest where it was.
      const uint64_t entry = udf.EntryOf("big.bin");
      uint8_t* fe = At(image, entry);
      const uint32_t size = GetLe32(fe + 176), position = GetLe32(fe + 180);
      const uint64_t newBlock = image.size() / kBlock;
      image += image.substr((udf.PartitionStart() + uint64_t{position}) * kBlock, kBlock);
      // The closing anchor stays the last block.
      image += image.substr(256 * kBlock, kBlock);
      PutLe32(At(image, newBlock + 1, 12), static_cast<uint32_t>(newBlock + 1));
      udf.Retag(newBlock + 1, 512, kTagAnchor);
      fe = At(image, entry);
      const auto relative = static_cast<uint32_t>(newBlock - udf.PartitionStart());
      for (const uint64_t descriptor : {34u, 50u}) {
        PutLe32(At(image, descriptor, 192), relative + 1);
        udf.Retag(descriptor, 512, kTagPartition);
      }
      PutLe16(fe + 16 + 18, static_cast<uint16_t>((GetLe16(fe + 16 + 18) & ~7) | 1));
      PutLe32(fe + 172, 32);
      std::memset(fe + 176, 0, kBlock - 176);
      uint8_t* ad = fe + 176;
      PutLe32(ad, static_cast<uint32_t>(kBlock));
      PutLe32(ad + 4, relative);
      PutLe32(ad + 16, static_cast<uint32_t>(size - kBlock));
      PutLe32(ad + 20, position + 1);
      udf.Retag(entry, 176 + 32, kTagFileEntry);
    }
    test::WriteFileBytes(Path("udf.iso"), image);
    const fs::path sevenZip = SevenZip("udf.iso", "7z");
    EXPECT_EQ(test::CompareFolders(Path("src"), sevenZip), "") << "the fixture itself";

    interaction.boxes.clear();
    ASSERT_TRUE(project.OpenImage(Path("udf.iso"))) << ::testing::PrintToString(interaction.Texts());
    EXPECT_TRUE(interaction.boxes.empty()) << ::testing::PrintToString(interaction.Texts());
    EXPECT_EQ(test::ProjectListing(project), test::FolderListing(Path("src")));
    EXPECT_EQ(static_cast<uint64_t>(project.FTotalSize), test::SumOfFileSizes(test::FolderListing(Path("src"))));
    EXPECT_EQ(test::CompareFolders(sevenZip, ExtractAll("out")), "");

    // Saved as our image (ISO 9660, Joliet and UDF), other readers find the same files.
    ASSERT_TRUE(project.SaveImage(Path("again.iso")));
    test::XorrisoExtract(Path("again.iso"), true, Path("xorriso"));
    EXPECT_EQ(test::CompareFolders(Path("src"), Path("xorriso")), "");
    EXPECT_EQ(test::CompareFolders(Path("src"), SevenZip("again.iso", "7z-again")), "");
    for (const char* folder : {"7z", "out", "xorriso", "7z-again"}) fs::remove_all(Path(folder));
    fs::remove_all(Path("src"));
    project.NewProject(kKindData);
  }
}

// A damaged tree opens with what can be read and says what was left out, as the ISO 9660
// import does: a folder that leads back to the root, a file entry that does not check.
TEST_F(UdfOnlyTest, DamagedTreeWarnsAndKeepsTheRest) {
  const struct {
    const char* name;
    const char* victim;
    bool pointAtRoot;  // else the victim's entry is spoilt
    const char* problem;
  } cases[] = {
      {"folder loop", "Sub", true, "points at a folder read before"},
      {"bad file entry", "small.txt", false, "damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string image = MakeOursUdfOnly();
    OurUdf udf{image};
    uint64_t fid = 0;
    const uint64_t entry = udf.EntryOf(c.victim, &fid);
    if (c.pointAtRoot) {
      auto* d = reinterpret_cast<uint8_t*>(image.data()) + fid;
      PutLe32(d + 24, 2);
      MakeTag(d, 16 + GetLe16(d + 10), kTagFileIdentifier, 2, GetLe32(d + 12));
    } else {
      At(image, entry, 100)[0] ^= 0xFF;
    }
    interaction.boxes.clear();
    ASSERT_TRUE(Open(image));
    EXPECT_TRUE(project.FTreeIncomplete);
    ASSERT_EQ(interaction.boxes.size(), 1u);
    EXPECT_EQ(interaction.boxes[0].kind, Box::Kind::Warning);
    EXPECT_NE(interaction.boxes[0].text.find(c.problem), std::string::npos) << interaction.boxes[0].text;
    EXPECT_NE(test::FindNode(project, "/big.bin"), nullptr);
    fs::remove_all(Path("src"));
    project.NewProject(kKindData);
  }
}

}  // namespace
}  // namespace voluminar
