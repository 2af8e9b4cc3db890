/*
 * Decides where each structure of the image goes. Sizes come first and positions second: path
 * table and directory sizes give block counts, the counts give the first directory and first file
 * block, and LayoutExtents then hands out consecutive blocks from there. LayOutImage runs these
 * steps in the order they depend on each other. Results land both in the returned ImageLayout and
 * in the project's own nodes, counters and descriptors, so a layout changes the project;
 * RestoreExtents puts back the source blocks of an opened image's files.
 */
#include "core/writer/layout.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "core/boot/boot_layout.h"
#include "core/model/volume_settings.h"
#include "core/writer/rock_ridge_writer.h"
#include "core/writer/udf_layout.h"

namespace voluminar {

uint32_t CountLeadingDirectories(const TCindervale& project) {
  uint32_t count = 0;
  while (count < project.NodeCount() && IsDirectory(*project.Node(count))) ++count;
  return count;
}

uint32_t PathTableSize(const TCindervale& project, Tree tree) {
  uint32_t size = 0;
  for (std::size_t i = 0; i < project.NodeCount() && IsDirectory(*project.Node(i)); ++i) {
    const std::size_t length = NameOf(*project.Node(i), tree).size();
    // Eight fixed bytes, the name and a pad byte after an odd length: a 5-byte name takes 8 + 5 +
    // 1 = 14.
    size += static_cast<uint32_t>(8 + length + length % 2);
  }
  return size;
}

uint64_t RecordCount(const TDirRec& node) { return IsDirectory(node) ? 1 : ExtentCountFor(node.DataSize); }

namespace {

// Records never cross a block boundary.
template <typename LengthOf>
uint32_t PackedExtentSize(const TDirRec& directory, uint64_t used, LengthOf lengthOf) {
  // Counts only the blocks already closed. The one being filled is added at the end, so an empty
  // folder still takes one block.
  uint64_t size = 0;
  std::size_t index = 2;  // after "." and ".."
  for (const TDirRec* child = directory.FirstChild; child; child = child->NextSibling) {
    for (uint64_t records = RecordCount(*child); records > 0;) {
      const uint32_t length = lengthOf(*child, index);
      // Takes as many equal records as the block still holds in one step, so a huge file needs no
      // loop per extent. With used at 68 and 100 records of 46 bytes, 43 fit, then 44, then 13:
      // three blocks, 6144 bytes. The length must be above zero and at most one block for the loop
      // to end.
      const uint64_t fitting = std::min<uint64_t>(records, (kBlockSize - used) / length);
      used += fitting * length;
      records -= fitting;
      // Moves by records, not by children, to match the numbering WriteDirectory uses for the Rock
      // Ridge areas.
      index += fitting;
      if (records > 0) {
        size += kBlockSize;
        used = 0;
      }
    }
  }
  // The data length of a directory is a 32-bit field, so the sum is kept in 64 bits and checked
  // before it is narrowed.
  if (size + kBlockSize > 0xFFFFFFFFull)
    throw std::runtime_error("A folder of the image holds more records than ISO 9660 can record.");
  return static_cast<uint32_t>(size + kBlockSize);
}

}  // namespace

uint32_t DirExtentSize(const TDirRec& directory, Tree tree, const DirectorySystemUse* systemUse) {
  // The 68 is two records of 33 + 1 bytes, whose one-byte identifiers need no padding.
  if (!systemUse)
    return PackedExtentSize(directory, 68, [tree](const TDirRec& child, std::size_t) {  // "." and ".."
      return RecordLength(NameOf(child, tree).size());
    });
  const auto& records = systemUse->records;
  // Every part of a file in several extents carries the same areas, so one length serves all.
  return PackedExtentSize(directory, 68 + records[0].bytes.size() + records[1].bytes.size(),
                          [&](const TDirRec& child, std::size_t index) {
                            return static_cast<uint32_t>(RecordLength(NameOf(child, tree).size()) +
                                                         records[index].bytes.size());
                          });
}

void SizeDirectories(TCindervale& project, const RockRidgePlan* rockRidge) {
  // DirBlocks, CountFileBlocks and LayoutExtents take the border between directories and files
  // from FDirCount, so this must run before them.
  project.FDirCount = static_cast<int32_t>(CountLeadingDirectories(project));
  for (int32_t i = 0; i < project.FDirCount; ++i) {
    TDirRec& directory = *project.Node(static_cast<std::size_t>(i));
    directory.IsoEntry.SetDataLength(DirExtentSize(
        directory, Tree::Iso, rockRidge ? &rockRidge->directories[static_cast<std::size_t>(i)] : nullptr));
    // Joliet records never carry Rock Ridge areas, so their size is reckoned without the plan.
    directory.JolietEntry.SetDataLength(DirExtentSize(directory, Tree::Joliet));
  }
  project.FFileCount = static_cast<int32_t>(project.NodeCount()) - project.FDirCount;
}

uint32_t DirBlocks(const TCindervale& project, Tree tree, const RockRidgePlan* rockRidge) {
  uint64_t blocks = 0;
  // Reads the lengths SizeDirectories stored; before that call they are stale.
  for (int32_t i = 0; i < project.FDirCount; ++i)
    blocks += BlocksFor(EntryOf(*project.Node(static_cast<std::size_t>(i)), tree).DataLength());
  if (rockRidge && tree == Tree::Iso)
    for (const DirectorySystemUse& directory : rockRidge->directories) blocks += directory.ContinuationBlocks();
  return static_cast<uint32_t>(blocks);
}

uint64_t CountFileBlocks(const TCindervale& project) {
  uint64_t blocks = 0;
  for (std::size_t i = static_cast<std::size_t>(project.FDirCount); i < project.NodeCount(); ++i)
    blocks += BlocksFor(project.Node(i)->DataSize);
  return blocks;
}

void LayoutExtents(TCindervale& project, uint32_t firstDirectoryLba, RockRidgePlan* rockRidge) {
  const auto directories = static_cast<std::size_t>(project.FDirCount);
  uint64_t next = firstDirectoryLba;
  for (const Tree tree : {Tree::Iso, Tree::Joliet}) {
    for (std::size_t i = 0; i < directories; ++i) {
      TDirEntry& entry = EntryOf(*project.Node(i), tree);
      // The extent and its continuation blocks are placed back to back, directory by directory,
      // just as WriteDirectories writes them.
      entry.SetExtent(static_cast<uint32_t>(next));
      next += BlocksFor(entry.DataLength());
      if (rockRidge && tree == Tree::Iso) {
        DirectorySystemUse& systemUse = rockRidge->directories[i];
        systemUse.Locate(static_cast<uint32_t>(next));
        next += systemUse.ContinuationBlocks();
      }
    }
  }
  // Jumps over the UDF entry blocks, which LayOutImage counted in between the Joliet directories
  // and the first file. The cast keeps a block number above 2^31 from turning negative.
  next = static_cast<uint32_t>(project.FFirstFileLba);
  const bool fromImage = !project.FImageFile.empty();
  for (std::size_t i = directories; i < project.NodeCount(); ++i) {
    TDirRec& file = *project.Node(i);
    // The records' lengths follow the size: parts of an image's file that fit in one extent
    // become one.
    file.IsoEntry.SetDataLength(ExtentLengthFor(file.DataSize, 0));
    file.JolietEntry.SetDataLength(ExtentLengthFor(file.DataSize, 0));
    // An empty file owns no blocks. It gets extent 0 and next does not move.
    if (file.DataSize == 0) {
      file.IsoEntry.SetExtent(0);
      file.JolietEntry.SetExtent(0);
      continue;
    }
    // Keeps the block in the opened image before the new one overwrites it. A second layout
    // without RestoreExtents in between would take the new block for the source.
    if (fromImage) file.SourceExtent = file.IsoEntry.Extent();
    if (next + BlocksFor(file.DataSize) > 0xFFFFFFFFull)
      throw std::runtime_error("The image would pass the 8 TiB that ISO 9660 block numbers can address.");
    // Both trees point at the same data, so a file's content is stored once.
    file.IsoEntry.SetExtent(static_cast<uint32_t>(next));
    file.JolietEntry.SetExtent(static_cast<uint32_t>(next));
    next += BlocksFor(file.DataSize);
  }
}

void RestoreExtents(TCindervale& project) {
  for (std::size_t i = 1; i < project.NodeCount(); ++i) {
    TDirRec& node = *project.Node(i);
    // Zero means no source block was kept, and such a node keeps its present extents.
    if (node.SourceExtent == 0) continue;
    node.IsoEntry.SetExtent(node.SourceExtent);
    node.JolietEntry.SetExtent(node.SourceExtent);
  }
}

ImageLayout LayOutImage(TCindervale& project) {
  ImageLayout layout;
  layout.isoPathTableBytes = PathTableSize(project, Tree::Iso);
  layout.jolietPathTableBytes = PathTableSize(project, Tree::Joliet);
  // Must come before SizeDirectories, because the areas lengthen the ISO records and add
  // continuation blocks.
  if (project.FFileSystems & kFsRockRidge) layout.rockRidge = PlanRockRidge(project);
  SizeDirectories(project, layout.rockRidge.get());
  layout.isoDirBlocks = DirBlocks(project, Tree::Iso, layout.rockRidge.get());
  layout.jolietDirBlocks = DirBlocks(project, Tree::Joliet);

  LayOutUdf(project, layout);
  LayOutBoot(project, layout);
  // FirstDirectoryLba adds up the descriptor, UDF, boot and path table counts, so these must be
  // final here. With 3 descriptors, no UDF or boot blocks and one block per path table, the tables
  // lie at 19 and 20 and the directories start at 21.
  const uint32_t firstDirectory = layout.FirstDirectoryLba();
  project.FFirstFileLba =
      static_cast<int32_t>(firstDirectory + layout.isoDirBlocks + layout.jolietDirBlocks + layout.udfEntryBlocks);
  LayoutExtents(project, firstDirectory, layout.rockRidge.get());
  // Files of the tree have their new blocks only after LayoutExtents.
  PlaceTreeBootImages(project, layout);

  const TDirRec& root = *project.Root();
  const auto describe = [](TVolumeDescriptor& descriptor, uint32_t pathTableBytes, uint32_t pathTableLba,
                           const TDirEntry& rootEntry) {
    PutBoth32(descriptor.data() + 132, pathTableBytes);
    PutLe32(descriptor.data() + 140, pathTableLba);
    descriptor[kRootRecordPosition] = kRootRecordLength;
    // The root's entry is copied, not referenced, so this has to follow both the sizing and the
    // placing of the directories.
    std::memcpy(descriptor.data() + kRootRecordPosition + 1, rootEntry.Bytes(), sizeof(TDirEntry));
    // The root is identified by the single byte 0x00 in both trees, whatever its entry says.
    descriptor[kRootRecordPosition + 32] = 1;
    descriptor[kRootRecordPosition + 33] = 0;
  };
  describe(project.FPvd, layout.isoPathTableBytes, layout.IsoPathTableLba(), root.IsoEntry);
  describe(project.FSvd, layout.jolietPathTableBytes, layout.JolietPathTableLba(), root.JolietEntry);

  project.FFileBlocks = static_cast<int64_t>(CountFileBlocks(project));
  PlaceUdfPartition(project, layout);
  return layout;
}

}  // namespace voluminar
