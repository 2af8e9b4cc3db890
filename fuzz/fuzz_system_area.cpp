// A hybrid image's system area comes from any image: whatever its MBR and GPT claim, bringing
// it up to date must stay inside its 32 KiB, and a GPT it keeps must read back as sound, its
// backup exactly the blocks the layout left for it.
//
// Seeds in corpus/system_area/, each the first 32 KiB of an image:
//   isohybrid_gpt.area  xorriso -as mkisofs -isohybrid-mbr isohdpfx.bin ... -isohybrid-gpt-basdat
//   grub_rescue.area    grub-mkrescue: protective MBR, GPT, Apple partition map

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/boot/gpt.h"
#include "core/boot/system_area_update.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace voluminar;
  std::vector<uint8_t> area(kSystemAreaSectors * kSectorBytes, 0);
  for (std::size_t i = 0; i < size && i < area.size(); ++i) area[i] = data[i];
  // The image's boot images at the places the seeds have them, moved one way or the other.
  const ImageMove move{{{754 * 4, 76, 30 * 4, true, true}, {34 * 4, 2880, 900 * 4, false, true},
                        {2973 * 4, 20, 40 * 4, true, size % 2 == 0}, {72 * 4, 5760, 50 * 4, false, true}},
                       4096,
                       size % 3 == 0 ? uint64_t{200} : uint64_t{90000}};
  const SystemAreaUpdate update = UpdateSystemArea(area, move, size % 5 == 0);
  if (update.area.size() != area.size()) std::abort();
  if (update.tail.size() != SystemAreaTailBlocks(area) * 2048) std::abort();
  if (!update.tail.empty() && !ReadGptHeader(update.area)) std::abort();
  return 0;
}
