#include "core/boot/boot_layout.h"

#include <algorithm>

namespace voluminar {

void LayOutBoot(TCindervale& project, ImageLayout& layout) {
  if (project.FKind != kKindBootableData) {
    layout.descriptors = 3;
    layout.bootBlocks = 0;
    return;
  }
  layout.descriptors = 4;
  const auto imageBlocks = static_cast<uint32_t>(BlocksFor(static_cast<uint64_t>(std::max(project.FBoot.ImageSize, 0))));
  layout.bootBlocks = 1 + imageBlocks;
  const uint32_t catalogLba = kSystemAreaBlocks + layout.descriptors + layout.udfAreaBlocks;
  project.FBoot.CatalogLba = static_cast<int32_t>(catalogLba);
  project.FBoot.ImageLba = static_cast<int32_t>(catalogLba + 1);
}

}  // namespace voluminar
