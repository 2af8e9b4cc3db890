#pragma once
// The boot part of an image's layout: the boot record among the descriptors, and the blocks
// of the catalog and the boot images after the UDF area.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/boot/boot_catalog.h"
#include "core/model/cindervale.h"
#include "core/writer/layout.h"

namespace voluminar {

// The catalog's entries as the project's boot settings give them: FBoot, then FMoreBoot.
std::vector<CatalogImage> CatalogImagesOf(const TCindervale& project);

// The project's boot entries in catalog order: 0 is FBoot, i + 1 is FMoreBoot[i].
std::size_t BootEntryCount(const TCindervale& project);
const TBootSetting& BootEntry(const TCindervale& project, std::size_t entry);
// Where the entry's image lay in the opened image; 0 for a local file's. Throws when an entry
// carried from the opened image has no place there.
uint32_t SourceLbaOf(const TCindervale& project, std::size_t entry);

// Sets D and B, and the blocks of the catalog (in FBoot) and of every boot image that no file
// of the tree holds, for a bootable project. Runs once the UDF area is sized and before the
// files have their new extents: the catalog follows the UDF area, and those boot images follow
// the catalog in the order of the entries.
void LayOutBoot(TCindervale& project, ImageLayout& layout);

// Points every entry whose boot image is a file of the tree at that file's new extent.
void PlaceTreeBootImages(TCindervale& project, const ImageLayout& layout);

}  // namespace voluminar
