#include "core/boot/system_area_update.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/boot/gpt.h"
#include "core/boot/hybrid_mbr.h"

namespace voluminar {
namespace {

bool AllZeros(std::span<const uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t byte) { return byte == 0; });
}

bool StartsWith(std::span<const uint8_t> bytes, std::size_t at, const char* text) {
  return at + 2 <= bytes.size() && bytes[at] == text[0] && bytes[at + 1] == text[1];
}

// The map's entries (and an HFS+ header at byte 1024) would name the blocks of a volume the
// save does not write. The driver descriptor at byte 0 stays: its bytes are the MBR code's
// first instructions.
void ClearAppleMap(std::span<uint8_t> area, const std::optional<GptHeader>& gpt) {
  const auto gptOwns = [&gpt](std::size_t sector) {
    if (!gpt) return false;
    return sector == 1 || (sector >= gpt->entriesSector && sector < gpt->entriesSector + gpt->EntrySectors());
  };
  for (std::size_t sector = 1; sector < kSystemAreaSectors; ++sector) {
    const std::size_t at = sector * kSectorBytes;
    if (gptOwns(sector)) continue;
    if (StartsWith(area, at, "PM") || (sector == 2 && (StartsWith(area, at, "H+") || StartsWith(area, at, "HX") ||
                                                       StartsWith(area, at, "BD"))))
      std::fill_n(area.begin() + static_cast<std::ptrdiff_t>(at), kSectorBytes, 0);
  }
}

}  // namespace

uint64_t SystemAreaTailBlocks(std::span<const uint8_t> area) {
  const std::optional<GptHeader> gpt = ReadGptHeader(area);
  return gpt ? GptBackupBlocks(*gpt) : 0;
}

SystemAreaUpdate UpdateSystemArea(std::span<const uint8_t> area, const ImageMove& move, bool appleMap) {
  SystemAreaUpdate update;
  update.area.assign(kSystemAreaSectors * kSectorBytes, 0);
  if (AllZeros(area)) return update;
  if (area.size() != update.area.size()) {
    update.keptNothing = true;  // an image cut short inside its system area
    return update;
  }
  const bool mbr = HasMbrSignature(area);
  const std::optional<GptHeader> gpt = ReadGptHeader(area);
  if (!mbr && !gpt) {
    update.keptNothing = true;
    if (HasGptSignature(area)) update.lost.push_back("its GPT, which is damaged or reaches past the system area");
    return update;
  }
  std::memcpy(update.area.data(), area.data(), area.size());
  if (mbr) update.lost = UpdateMbr(update.area, move);
  if (gpt) {
    GptUpdate moved = UpdateGpt(update.area, *gpt, move);
    update.lost.insert(update.lost.end(), moved.lost.begin(), moved.lost.end());
    update.tail = std::move(moved.backup);
  } else if (HasGptSignature(area)) {
    // Its backup would be missing at the new end, and its entries name the old places.
    std::fill_n(update.area.begin() + kSectorBytes, kSectorBytes, 0);
    update.lost.push_back("its GPT, which is damaged or reaches past the system area");
  }
  if (appleMap) ClearAppleMap(update.area, gpt);
  return update;
}

}  // namespace voluminar
