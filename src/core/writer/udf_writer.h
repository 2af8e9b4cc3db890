#pragma once
// The UDF bridge of a saved image: the volume area after the ISO 9660 descriptors, the
// file set and file entries after the directories, and the closing anchor after the data.
// The UDF file entries point at the file data the ISO 9660 records point at.

#include <cstdint>
#include <vector>

#include "core/model/cindervale.h"
#include "core/writer/layout.h"
#include "core/writer/output_file.h"

namespace voluminar {

constexpr uint32_t kUdfAreaBufferBlocks = 238;
constexpr std::size_t kUdfFileEntryBatch = 1000;

// The volume area from firstBlock to the anchor at block 256, in a buffer of 238 blocks:
// recognition sequence, both volume descriptor sequences, integrity descriptor. Needs the
// partition place (FUdfFileEntriesLba, FUdfFileEntriesBlocks) and counts from the layout.
std::vector<uint8_t> BuildUdfVolumeArea(const TCindervale& project, uint32_t firstBlock);
// Writes the area right after the ISO 9660 descriptor set terminator.
void WriteUdfVolumeArea(const TCindervale& project, const ImageLayout& layout, OutputFile& output);

// Partition blocks 0 and 1: file set descriptor and terminator.
void WriteUdfFileSet(const TCindervale& project, OutputFile& output);
// Each directory's file entry and identifiers, then one file entry block per file.
void WriteUdfFileEntries(const TCindervale& project, OutputFile& output);
// The directory's identifiers, the parent entry first, from the start of buffer.
void WriteUdfFids(const TDirRec& directory, uint32_t partitionStart, uint8_t* buffer);
// The second anchor, in the block after everything written.
void WriteUdfClosingAnchor(OutputFile& output);

}  // namespace voluminar
