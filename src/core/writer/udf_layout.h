#pragma once
// Where the UDF structures of each node lie: directory sizes while the image is laid out,
// partition blocks once the ISO 9660 extents are known.

#include <cstdint>

#include "core/model/cindervale.h"
#include "core/model/udf_file.h"
#include "core/writer/layout.h"

namespace voluminar {

// With UDF selected: the volume area (R) and the file-entry area (U) of the layout, and
// every node's record with its directory sizes. Runs before the boot blocks are placed.
void LayOutUdf(TCindervale& project, ImageLayout& layout);
// With UDF selected, once the extents and FFileBlocks are known: where the partition starts
// (after the Joliet directories) and how long it is (file entries and file data).
void PlaceUdfPartition(TCindervale& project, const ImageLayout& layout);

// Blocks of the UDF volume area: from after the ISO 9660 descriptor set terminator up to and
// including the anchor at block 256.
uint32_t UdfAreaBlocks(bool bootable);

// Gives every node a fresh record, sizes every directory's identifiers and returns the node
// count plus the blocks of all identifiers (the file-entry area less the file set's two blocks).
uint32_t UdfLayout(TCindervale& project);
// Sets the identifier of each child of directory and the directory's data size.
void UdfDirSize(const TCindervale& project, TDirRec& directory);
// Entry and data blocks of every node, in partition blocks.
void AssignUdfBlocks(TCindervale& project);
// 1 and one for each child that is a directory.
uint16_t DirLinkCount(const TDirRec& directory);

}  // namespace voluminar
