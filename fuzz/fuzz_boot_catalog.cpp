// A boot catalog comes from any image: whatever its headers promise, reading it must end in
// the entries it holds, never outside its bytes. What was read, written as a catalog of
// ours keeping each entry's load size and system type, must read back as the same entries.
//
// Seeds in corpus/boot_catalog/, each the catalog blocks of an image:
//   bios_uefi.cat   grub-mkrescue's catalog: a BIOS default entry and a UEFI section
//   ours.cat        voluminar-cli make --boot --efi-boot, the same two entries

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/boot/boot_catalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace voluminar;
  const std::vector<CatalogEntry> entries = ReadCatalogEntries(data, size);
  if (entries.empty()) return 0;

  std::vector<CatalogImage> images;
  for (const CatalogEntry& entry : entries)
    images.push_back({entry.platform, entry.mediaType, entry.sectorCount, entry.loadRba, entry.sectionId,
                      entry.sectorCount, entry.systemType});
  const std::vector<uint8_t> catalog = MakeBootCatalog(images);
  const std::vector<CatalogEntry> again = ReadCatalogEntries(catalog.data(), catalog.size());
  if (again.size() != entries.size()) std::abort();
  for (const CatalogEntry& entry : again) {
    const bool found = [&] {
      for (const CatalogEntry& read : entries)
        if (read.platform == entry.platform && read.loadRba == entry.loadRba && read.sectionId == entry.sectionId &&
            read.sectorCount == entry.sectorCount && read.systemType == entry.systemType)
          return true;
      return false;
    }();
    if (!found) std::abort();
  }
  return 0;
}
