#pragma once
// The boot structures of a bootable image, written at their places in the block order: the
// boot record after the primary descriptor, then the catalog and the boot image.

#include <algorithm>
#include <cstdint>

#include "core/model/cindervale.h"
#include "core/writer/layout.h"
#include "core/writer/output_file.h"

namespace voluminar {

// Sectors of 512 bytes a boot image of size bytes fills.
inline uint64_t BootImageSectors(int32_t size) { return (static_cast<uint64_t>(std::max(size, 0)) + 511) / 512; }

void WriteBootRecord(OutputFile& output, uint32_t catalogLba);

// The catalog's blocks, then every boot image that no file of the tree holds, padded to whole
// blocks, at the blocks LayOutBoot gave them, each boot information table (where an image
// really has one) pointing at its image's new block. Throws when a boot image cannot be read
// whole.
void WriteBootCatalog(const TCindervale& project, const ImageLayout& layout, OutputFile& output);

// Once the file data is written: the boot information table of every boot image that is a
// file of the tree, where it really has one, rewritten into that file's first block, so that
// the loader and everyone who reads the file find the same patched bytes.
void PatchTreeBootImages(const TCindervale& project, const ImageLayout& layout, OutputFile& output);

}  // namespace voluminar
