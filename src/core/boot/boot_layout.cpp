#include "core/boot/boot_layout.h"

#include <algorithm>

#include "core/boot/boot_writer.h"

namespace voluminar {
namespace {

uint32_t ImageBlocks(const TBootSetting& boot) {
  return static_cast<uint32_t>(BlocksFor(static_cast<uint64_t>(std::max(boot.ImageSize, 0))));
}

// An entry without a local file is the opened image's, as its catalog described it.
CatalogImage CatalogImageOf(const TBootSetting& boot) {
  CatalogImage image{boot.Platform, boot.MediaType, BootImageSectors(boot.ImageSize),
                     static_cast<uint32_t>(boot.ImageLba), boot.SectionId, {}, {}};
  if (boot.ImageFile.empty()) {
    image.keptLoadSectors = boot.LoadSectors;
    image.keptSystemType = boot.SystemType;
  }
  return image;
}

}  // namespace

std::vector<CatalogImage> CatalogImagesOf(const TCindervale& project) {
  std::vector<CatalogImage> images{CatalogImageOf(project.FBoot)};
  for (const TBootSetting& boot : project.FMoreBoot) images.push_back(CatalogImageOf(boot));
  return images;
}

void LayOutBoot(TCindervale& project, ImageLayout& layout) {
  if (project.FKind != kKindBootableData) {
    layout.descriptors = 3;
    layout.bootBlocks = 0;
    return;
  }
  layout.descriptors = 4;
  const std::vector<CatalogImage> images = CatalogImagesOf(project);
  const uint32_t catalogBlocks = CatalogBlocks(images.size(), CatalogSections(images));
  const uint32_t catalogLba = kSystemAreaBlocks + layout.descriptors + layout.udfAreaBlocks;
  project.FBoot.CatalogLba = static_cast<int32_t>(catalogLba);
  uint32_t next = catalogLba + catalogBlocks;
  project.FBoot.ImageLba = static_cast<int32_t>(next);
  next += ImageBlocks(project.FBoot);
  for (TBootSetting& boot : project.FMoreBoot) {
    boot.CatalogLba = static_cast<int32_t>(catalogLba);
    boot.ImageLba = static_cast<int32_t>(next);
    next += ImageBlocks(boot);
  }
  layout.bootBlocks = next - catalogLba;
}

}  // namespace voluminar
