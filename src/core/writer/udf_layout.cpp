/*
 * Works out how much room the UDF structures need and which block each one gets. LayOutUdf counts
 * the blocks, building every node's UdfFile on the way; PlaceUdfPartition then fixes where the
 * partition starts. AssignUdfBlocks numbers the entries and needs that start, the directory sizes
 * and the files' ISO extents. The partition holds the file set blocks, each directory's entry with
 * its identifiers behind it, and then the files' entries. Directories are the first FDirCount
 * nodes.
 */
#include "core/writer/udf_layout.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/model/names.h"
#include "core/writer/layout.h"
#include "core/writer/udf_fields.h"
#include "core/writer/udf_file_descriptors.h"
#include "core/writer/udf_volume_descriptors.h"

namespace voluminar {
namespace {

// What FidSize gives for an empty name: (38 + 0 + 3) / 4 * 4.
constexpr uint32_t kParentFidSize = 40;
// Numbering starts behind these blocks, which puts the root's entry at kUdfRootEntryBlock.
constexpr uint32_t kFileSetBlocks = 2;

// The long Joliet name, unless the project came from an image that has none.
std::string NameText(const TCindervale& project, const TDirRec& node) {
  std::string text;
  if (project.FHasJolietSvd) NameToString(project.Codec(), node.JolietName, kNameModeJoliet, text);
  else NameToString(project.Codec(), node.IsoName, kNameModeIso, text);
  return text;
}

}  // namespace

void LayOutUdf(TCindervale& project, ImageLayout& layout) {
  if (!(project.FFileSystems & kFsUdf)) {
    layout.udfAreaBlocks = 0;
    layout.udfEntryBlocks = 0;
    return;
  }
  layout.udfAreaBlocks = UdfAreaBlocks(project.FKind == kKindBootableData);
  layout.udfEntryBlocks = UdfLayout(project) + kFileSetBlocks;
}

void PlaceUdfPartition(TCindervale& project, const ImageLayout& layout) {
  if (!(project.FFileSystems & kFsUdf)) {
    project.FUdfFileEntriesLba = 0;
    project.FUdfFileEntriesBlocks = 0;
    return;
  }
  project.FUdfFileEntriesLba =
      static_cast<int32_t>(layout.FirstDirectoryLba() + layout.isoDirBlocks + layout.jolietDirBlocks);
  // The partition's length also takes in the file data, which the UDF entries share with the ISO
  // tree.
  project.FUdfFileEntriesBlocks =
      static_cast<int32_t>(layout.udfEntryBlocks + static_cast<uint32_t>(project.FFileBlocks));
}

uint32_t UdfAreaBlocks(bool bootable) {
  const uint32_t descriptors = bootable ? 4 : 3;
  // Runs from behind the volume descriptors through the anchor, which the + 1 includes; the
  // additional descriptor of a bootable image leaves one block less.
  return kUdfAnchorBlock + 1 - (kSystemAreaBlocks + descriptors);
}

uint32_t UdfLayout(TCindervale& project) {
  // Every node gets its UdfFile before a directory is sized, because UdfDirSize writes into the
  // children's.
  for (const auto& node : project.Nodes()) {
    node->UdfFile.reset(new TUDFFile{});
    // Refused here because BuildFileEntry would record only the extents that fit.
    if (!IsDirectory(*node) && UdfExtentCount(node->DataSize) > kMaxUdfExtents)
      throw std::runtime_error("A file of " + std::to_string(node->DataSize) +
                               " bytes is larger than one UDF file entry can record.");
  }
  uint64_t identifierBlocks = 0;
  for (int32_t i = 0; i < project.FDirCount; ++i) {
    TDirRec& directory = *project.Node(static_cast<std::size_t>(i));
    UdfDirSize(project, directory);
    identifierBlocks += BlocksFor(directory.UdfFile->DataSize);
  }
  // One entry block for each node plus the identifier blocks; LayOutUdf adds the file set blocks.
  return static_cast<uint32_t>(project.NodeCount() + identifierBlocks);
}

void UdfDirSize(const TCindervale& project, TDirRec& directory) {
  // Starts with the parent entry, which has no child node. One child with a 10-byte identifier
  // makes 40 + 48 = 88 bytes.
  uint32_t size = kParentFidSize;
  for (TDirRec* child = directory.FirstChild; child; child = child->NextSibling) {
    child->UdfFile->Identifier = MakeDChars(project.Codec(), NameText(project, *child));
    size += static_cast<uint32_t>(FidSize(child->UdfFile->Identifier.size()));
  }
  directory.UdfFile->DataSize = size;
}

void AssignUdfBlocks(TCindervale& project) {
  uint32_t next = kFileSetBlocks;
  const auto directories = static_cast<std::size_t>(project.FDirCount);
  for (std::size_t i = 0; i < directories; ++i) {
    TUDFFile& udf = *project.Node(i)->UdfFile;
    // With one block of identifiers, the root has its entry at 2 and its data at 3, and the next
    // directory starts at 4.
    udf.EntryBlock = next;
    udf.DataBlock = next + 1;
    next += 1 + static_cast<uint32_t>(BlocksFor(udf.DataSize));
  }
  const auto partitionStart = static_cast<uint32_t>(project.FUdfFileEntriesLba);
  for (std::size_t i = directories; i < project.NodeCount(); ++i) {
    TDirRec& file = *project.Node(i);
    TUDFFile& udf = *file.UdfFile;
    // The order and the count must match what UdfLayout reserved, or entries would run into what
    // follows.
    udf.EntryBlock = next++;
    // The data is not stored twice: an ISO extent at block 500 in a partition starting at 300
    // becomes block 200.
    udf.DataSize = file.DataSize;
    // An empty file has no extent (block 0); its empty extent is kept inside the partition.
    udf.DataBlock = udf.DataSize == 0 ? 0 : file.IsoEntry.Extent() - partitionStart;
  }
}

uint16_t DirLinkCount(const TDirRec& directory) {
  // One link for the directory itself and one for each subdirectory, whose parent entry points
  // back: three subdirectories give 4.
  uint32_t count = 1;
  for (const TDirRec* child = directory.FirstChild; child; child = child->NextSibling)
    if (IsDirectory(*child)) ++count;
  return static_cast<uint16_t>(std::min<uint32_t>(count, 0xFFFF));  // the field has 16 bits
}

}  // namespace voluminar
