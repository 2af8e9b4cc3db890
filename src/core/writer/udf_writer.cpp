/*
 * Assembles the UDF blocks in memory from the finished layout and writes them to the output in
 * image order: volume area, file set, file entries, closing anchor. The structures point at each
 * other by block number, so the functions compare the output position with the planned block and
 * throw a logic_error when they differ. Tags in the volume area and the anchors hold image blocks,
 * while the file set and the identifiers are tagged with blocks counted from the partition start.
 * The partition start and length come from the project and must be set before the volume area is
 * built.
 */
#include "core/writer/udf_writer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/model/udf_file.h"
#include "core/writer/udf_file_descriptors.h"
#include "core/writer/udf_layout.h"
#include "core/writer/udf_volume_descriptors.h"

namespace voluminar {
namespace {

constexpr uint8_t kParentCharacteristics = kFidDirectory | kFidParent;

// The UDF structures record absolute block numbers, so they must land where the layout put them.
void ExpectAt(const OutputFile& output, uint64_t block, const char* what) {
  if (output.Position() != block * kBlockSize)
    throw std::logic_error(std::string(what) + " is not at block " + std::to_string(block));
}

// Puts one descriptor in each of six consecutive blocks. The tags carry the block number, so the
// reserve sequence has to be built with its own location; a byte copy of the main one would have
// wrong tags.
void BuildVolumeSequence(uint8_t* first, uint32_t location, const TCindervale& project,
                         const std::string& volumeId, const std::string& volumeSetId) {
  const TextCodec& codec = project.Codec();
  const auto partitionStart = static_cast<uint32_t>(project.FUdfFileEntriesLba);
  const auto partitionLength = static_cast<uint32_t>(project.FUdfFileEntriesBlocks);
  BuildPrimaryVd(first, location, codec, volumeId, volumeSetId);
  BuildImplUseVd(first + kBlockSize, location + 1, codec, volumeId);
  BuildPartitionDescriptor(first + 2 * kBlockSize, location + 2, partitionStart, partitionLength);
  BuildLogicalVolumeDescriptor(first + 3 * kBlockSize, location + 3, codec, volumeId);
  BuildUnallocatedSpaceDescriptor(first + 4 * kBlockSize, location + 4);
  BuildTerminatingDescriptor(first + 5 * kBlockSize, location + 5);
}

std::vector<uint8_t> ZeroBlocks(uint64_t blocks) { return std::vector<uint8_t>(blocks * kBlockSize, 0); }

}  // namespace

std::vector<uint8_t> BuildUdfVolumeArea(const TCindervale& project, uint32_t firstBlock) {
  // Lets through 19 to 29. From 18 down, the anchor at block 256 would fall outside the 238-block
  // buffer; from 30 up, the three recognition blocks would run into the main sequence at block 32.
  if (firstBlock + kUdfAreaBufferBlocks <= kUdfAnchorBlock || firstBlock + 3 > kUdfMainVdsBlock)
    throw std::logic_error("the UDF volume area cannot start at block " + std::to_string(firstBlock));
  std::vector<uint8_t> area = ZeroBlocks(kUdfAreaBufferBlocks);
  // Turns an image block into a place in the buffer: with firstBlock 19 the anchor goes to buffer
  // block 237, the last one.
  const auto at = [&](uint32_t block) { return area.data() + std::size_t{block - firstBlock} * kBlockSize; };
  const std::string volumeId = ReadVolumeText(project.FPvd, kVolumeId);
  // Made once for both sequences. NewVolumeSetValue can return another value at each call, and the
  // main and reserve descriptors would then name different sets.
  const std::string volumeSetId = UniqueVolumeSetId(ReadVolumeText(project.FPvd, kVolumeSetId), NewVolumeSetValue());

  BuildVolumeRecognition(at(firstBlock));
  BuildVolumeSequence(at(kUdfMainVdsBlock), kUdfMainVdsBlock, project, volumeId, volumeSetId);
  BuildVolumeSequence(at(kUdfReserveVdsBlock), kUdfReserveVdsBlock, project, volumeId, volumeSetId);
  BuildIntegrityDescriptor(at(kUdfIntegrityBlock), kUdfIntegrityBlock, static_cast<uint32_t>(project.FFileCount),
                           static_cast<uint32_t>(project.FDirCount));
  BuildTerminatingDescriptor(at(kUdfIntegrityBlock + 1), kUdfIntegrityBlock + 1);
  BuildAnchor(at(kUdfAnchorBlock), kUdfAnchorBlock);
  return area;
}

void WriteUdfVolumeArea(const TCindervale& project, const ImageLayout& layout, OutputFile& output) {
  const uint32_t firstBlock = kSystemAreaBlocks + layout.descriptors;
  // From firstBlock 19 the layout must have reserved 238 blocks, so that the area ends with block
  // 256.
  if (firstBlock + layout.udfAreaBlocks != kUdfAnchorBlock + 1)
    throw std::logic_error("the UDF volume area does not end at its anchor");
  ExpectAt(output, firstBlock, "the UDF volume area");
  const std::vector<uint8_t> area = BuildUdfVolumeArea(project, firstBlock);
  // Only the reserved blocks go out: from firstBlock 20 that is 237, and the last block of the
  // buffer is left behind.
  output.Write(area.data(), std::size_t{layout.udfAreaBlocks} * kBlockSize);
}

void WriteUdfFileSet(const TCindervale& project, OutputFile& output) {
  ExpectAt(output, static_cast<uint32_t>(project.FUdfFileEntriesLba), "the UDF file set");
  std::vector<uint8_t> blocks = ZeroBlocks(2);
  BuildFileSetDescriptor(blocks.data(), project.Codec(), ReadVolumeText(project.FPvd, kVolumeId));
  // Location 1 is the second block of the partition.
  BuildTerminatingDescriptor(blocks.data() + kBlockSize, 1);
  output.Write(blocks.data(), blocks.size());
}

void WriteUdfFids(const TDirRec& directory, uint32_t partitionStart, uint8_t* buffer) {
  const TUDFFile& udf = *directory.UdfFile;
  // The root has no parent, so its parent entry points back at the root's own file entry.
  const TDirRec& parent = directory.Parent ? *directory.Parent : directory;
  std::size_t used = BuildFid(buffer, kParentCharacteristics, parent.UdfFile->EntryBlock, udf.DataBlock, 0, {});
  for (const TDirRec* child = directory.FirstChild; child; child = child->NextSibling) {
    // The block in which this identifier starts, even if it runs on into the next one: anything
    // that starts in the second block of the data gets DataBlock + 1.
    const auto location = static_cast<uint32_t>(udf.DataBlock + used / kBlockSize);
    used += BuildFid(buffer + used, IsDirectory(*child) ? kFidDirectory : 0, child->UdfFile->EntryBlock, location,
                     location + partitionStart, child->UdfFile->Identifier);
  }
}

void WriteUdfFileEntries(const TCindervale& project, OutputFile& output) {
  const auto partitionStart = static_cast<uint32_t>(project.FUdfFileEntriesLba);
  const auto directories = static_cast<std::size_t>(project.FDirCount);
  // Relies on the project's node order: the first FDirCount nodes are the directories, and the
  // files follow.
  for (std::size_t i = 0; i < directories; ++i) {
    const TDirRec& directory = *project.Node(i);
    const TUDFFile& udf = *directory.UdfFile;
    ExpectAt(output, uint64_t{partitionStart} + udf.EntryBlock, "a UDF directory entry");
    // One block for the file entry, then the blocks for the identifiers. DataSize must match what
    // WriteUdfFids produces, since that function fills the buffer without knowing its end.
    std::vector<uint8_t> blocks = ZeroBlocks(1 + BlocksFor(udf.DataSize));
    BuildFileEntry(blocks.data(), {udf.EntryBlock, partitionStart, directory.IsoEntry.RecDate, udf.DataBlock,
                                   udf.DataSize, DirLinkCount(directory), kUdfDirectoryPermissions});
    WriteUdfFids(directory, partitionStart, blocks.data() + kBlockSize);
    output.Write(blocks.data(), blocks.size());
  }

  std::vector<uint8_t> batch;
  // 2500 files go out in writes of 1000, 1000 and 500 blocks. The entries land one after another
  // with no position check, so the files' EntryBlock values have to run on without gaps in node
  // order.
  for (std::size_t first = directories; first < project.NodeCount(); first += kUdfFileEntryBatch) {
    const std::size_t count = std::min(kUdfFileEntryBatch, project.NodeCount() - first);
    batch.assign(count * kBlockSize, 0);
    for (std::size_t n = 0; n < count; ++n) {
      const TDirRec& file = *project.Node(first + n);
      const TUDFFile& udf = *file.UdfFile;
      BuildFileEntry(batch.data() + n * kBlockSize, {udf.EntryBlock, partitionStart, file.IsoEntry.RecDate,
                                                     udf.DataBlock, udf.DataSize, 1, kUdfFilePermissions});
    }
    output.Write(batch.data(), batch.size());
  }
}

void WriteUdfClosingAnchor(OutputFile& output) {
  // Fails too when the data written so far does not end on a block boundary, since the division
  // rounds down.
  ExpectAt(output, output.Length() / kBlockSize, "the closing UDF anchor");
  std::vector<uint8_t> block = ZeroBlocks(1);
  BuildAnchor(block.data(), static_cast<uint32_t>(output.Length() / kBlockSize));
  output.Write(block.data(), block.size());
}

}  // namespace voluminar
