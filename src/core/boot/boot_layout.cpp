/*
 * Decides where the El Torito catalog and the boot images go, and turns boot settings into catalog
 * entries. LayOutBoot sizes the catalog, gives each entry the catalog's block and notes which
 * entries are files of the tree; the remaining images get blocks of their own straight after it.
 * PlaceTreeBootImages fills in the others once those files have extents. The two steps share
 * layout.bootTreeFiles, indexed by entry.
 */
#include "core/boot/boot_layout.h"

#include <algorithm>
#include <stdexcept>

#include "core/boot/boot_tree_file.h"
#include "core/boot/boot_writer.h"

namespace voluminar {
namespace {

// A negative size counts as 0; cast unclamped to 64 bits, it would become a huge block count.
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

TBootSetting& MutableBootEntry(TCindervale& project, std::size_t entry) {
  return entry == 0 ? project.FBoot : project.FMoreBoot[entry - 1];
}

}  // namespace

std::vector<CatalogImage> CatalogImagesOf(const TCindervale& project) {
  std::vector<CatalogImage> images{CatalogImageOf(project.FBoot)};
  for (const TBootSetting& boot : project.FMoreBoot) images.push_back(CatalogImageOf(boot));
  return images;
}

std::size_t BootEntryCount(const TCindervale& project) { return 1 + project.FMoreBoot.size(); }

// The index isn't checked, so callers keep entry below BootEntryCount.
const TBootSetting& BootEntry(const TCindervale& project, std::size_t entry) {
  return entry == 0 ? project.FBoot : project.FMoreBoot[entry - 1];
}

// Reads the FSource settings because LayOutBoot overwrites ImageLba in the project's own entries.
uint32_t SourceLbaOf(const TCindervale& project, std::size_t entry) {
  if (!BootEntry(project, entry).ImageFile.empty()) return 0;
  if (entry == 0) return static_cast<uint32_t>(project.FSourceBoot.ImageLba);
  if (entry - 1 >= project.FSourceMoreBoot.size())
    throw std::runtime_error("A boot entry names no boot image file and none of the opened image.");
  return static_cast<uint32_t>(project.FSourceMoreBoot[entry - 1].ImageLba);
}

void LayOutBoot(TCindervale& project, ImageLayout& layout) {
  layout.bootTreeFiles.clear();
  if (project.FKind != kKindBootableData) {
    layout.descriptors = 3;
    layout.bootBlocks = 0;
    return;
  }
  layout.descriptors = 4;
  const std::vector<CatalogImage> images = CatalogImagesOf(project);
  const uint32_t catalogBlocks = CatalogBlocks(images.size(), CatalogSections(images));
  // With a 16-block system area, no UDF blocks and a one-block catalog, the catalog lands at 16 +
  // 4 + 0 = 20 and the first image outside the tree at 21.
  const uint32_t catalogLba = kSystemAreaBlocks + layout.descriptors + layout.udfAreaBlocks;
  uint32_t next = catalogLba + catalogBlocks;
  for (std::size_t entry = 0; entry < BootEntryCount(project); ++entry) {
    TBootSetting& boot = MutableBootEntry(project, entry);
    boot.CatalogLba = static_cast<int32_t>(catalogLba);
    const TDirRec* treeFile = BootTreeFile(project, boot, SourceLbaOf(project, entry));
    // Null is pushed too, so that index and entry stay in step.
    layout.bootTreeFiles.push_back(treeFile);
    if (treeFile) continue;
    boot.ImageLba = static_cast<int32_t>(next);
    next += ImageBlocks(boot);
  }
  layout.bootBlocks = next - catalogLba;
}

// Does nothing for a project that isn't bootable, whose list LayOutBoot left empty.
void PlaceTreeBootImages(TCindervale& project, const ImageLayout& layout) {
  for (std::size_t entry = 0; entry < layout.bootTreeFiles.size(); ++entry)
    if (const TDirRec* treeFile = layout.bootTreeFiles[entry])
      MutableBootEntry(project, entry).ImageLba = static_cast<int32_t>(treeFile->IsoEntry.Extent());
}

}  // namespace voluminar
