#pragma once
// The boot part of an image's layout: the boot record among the descriptors, and the blocks
// of the catalog and the boot images after the UDF area.

#include <vector>

#include "core/boot/boot_catalog.h"
#include "core/model/cindervale.h"
#include "core/writer/layout.h"

namespace voluminar {

// The catalog's entries as the project's boot settings give them: FBoot, then FMoreBoot.
std::vector<CatalogImage> CatalogImagesOf(const TCindervale& project);

// Sets D and B, and the blocks of the catalog (in FBoot) and of every boot image, for a
// bootable project. Runs once the UDF area is sized: the catalog follows it, and the boot
// images follow the catalog in the order of the entries.
void LayOutBoot(TCindervale& project, ImageLayout& layout);

}  // namespace voluminar
