#pragma once
// The GUID partition table of a hybrid image: its primary header at sector 1 and its entries,
// both inside the system area, and the backup copy at the image's end.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/boot/partition_extent.h"

namespace voluminar {

struct GptHeader {
  uint32_t headerBytes = 0;
  uint64_t entriesSector = 0;
  uint32_t entryCount = 0;
  uint32_t entryBytes = 0;
  uint64_t EntrySectors() const { return (uint64_t{entryCount} * entryBytes + kSectorBytes - 1) / kSectorBytes; }
};

// True when the area has a GPT signature at sector 1, sound or not.
bool HasGptSignature(std::span<const uint8_t> area);

// The primary header, when its fields are sane, its entries lie inside the area and both
// checksums hold; nullopt otherwise.
std::optional<GptHeader> ReadGptHeader(std::span<const uint8_t> area);

// Whole blocks the backup entries and header take at the end of the image.
uint64_t GptBackupBlocks(const GptHeader& header);

struct GptUpdate {
  std::vector<uint8_t> backup;  // GptBackupBlocks() blocks that end the image
  std::vector<std::string> lost;  // the partitions left out, one text each
};

// Brings the GPT of area up to date for the moved image: every partition moved or, when the
// save does not keep its data in place, cleared; the header's places and checksums for the
// new end; and the backup that ends the image.
GptUpdate UpdateGpt(std::span<uint8_t> area, const GptHeader& header, const ImageMove& move);

}  // namespace voluminar
