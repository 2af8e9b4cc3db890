#pragma once
// The boot part of an image's layout: the boot record among the descriptors, and the blocks
// of the catalog and the boot image after the UDF area.

#include "core/model/cindervale.h"
#include "core/writer/layout.h"

namespace voluminar {

// Sets D and B, and the catalog's and the boot image's blocks in FBoot, for a bootable
// project. Runs once the UDF area is sized: the catalog follows it.
void LayOutBoot(TCindervale& project, ImageLayout& layout);

}  // namespace voluminar
