/*
 * Walks the volume recognition descriptors from block 16 on and reports UDF only when a BEA01
 * block came before the NSR02 or NSR03 one. CD001 blocks are skipped, while TEA01, an unknown
 * identifier or a short read ends the walk with false.
 */
#include "core/reader/udf_probe.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <exception>

#include "core/reader/image_sectors.h"

namespace voluminar {
namespace {

constexpr uint64_t kFirstDescriptorBlock = 16;
// Far more descriptors than any real image has; the walk ends at the first gap anyway.
constexpr uint64_t kMaxDescriptorBlocks = 64;

bool IdentifierIs(const std::array<uint8_t, kLogicalBlock>& block, const char* identifier) {
  return std::memcmp(block.data() + 1, identifier, 5) == 0;
}

}  // namespace

bool HasUdfVolume(ImageSectors& image) {
  std::array<uint8_t, kLogicalBlock> block{};
  bool inExtendedArea = false;
  try {
    for (uint64_t n = 0; n < kMaxDescriptorBlocks; ++n) {
      if (image.ReadBlocks(kFirstDescriptorBlock + n, 1, block.data()) < 1) return false;
      if (IdentifierIs(block, "CD001")) continue;
      if (IdentifierIs(block, "BEA01")) inExtendedArea = true;
      else if (IdentifierIs(block, "TEA01")) return false;
      else if (IdentifierIs(block, "NSR02") || IdentifierIs(block, "NSR03")) return inExtendedArea;
      else if (!IdentifierIs(block, "BOOT2") && !IdentifierIs(block, "CDW02")) return false;
    }
  } catch (const std::exception&) {
  }
  // Reached when 64 blocks gave no answer or a read threw; both count as no UDF volume.
  return false;
}

}  // namespace voluminar
