#include "core/boot/boot_info_table.h"

#include <algorithm>

#include "core/model/both_endian.h"

namespace voluminar {

constexpr uint32_t kPrimaryDescriptorLba = 16;

std::optional<BootInfoTable> BootInfoTableCandidate(const uint8_t* firstBlock, uint64_t imageBytes) {
  const uint8_t* table = firstBlock + kBootInfoTableOffset;
  const BootInfoTable candidate{GetLe32(table), GetLe32(table + 4), GetLe32(table + 8), GetLe32(table + 12)};
  if (candidate.pvdLba != kPrimaryDescriptorLba) return std::nullopt;
  if (candidate.length <= kBootInfoChecksumStart || candidate.length > imageBytes) return std::nullopt;
  return candidate;
}

uint32_t AddBootInfoChecksum(uint32_t sum, const uint8_t* data, uint64_t first, std::size_t size,
                             uint32_t length) {
  const uint64_t begin = std::max<uint64_t>(first, kBootInfoChecksumStart);
  const uint64_t end = std::min<uint64_t>(first + size, length);
  for (uint64_t at = begin; at < end; at += 4) {
    // A length that is not a multiple of 4 ends in a word padded with zeros.
    uint8_t word[4] = {};
    std::copy_n(data + (at - first), std::min<uint64_t>(4, end - at), word);
    sum += GetLe32(word);
  }
  return sum;
}

void MoveBootInfoTable(uint8_t* firstBlock, uint32_t fileLba) {
  PutLe32(firstBlock + kBootInfoTableOffset + 4, fileLba);
  std::fill(firstBlock + kBootInfoTableOffset + 16, firstBlock + kBootInfoChecksumStart, uint8_t{0});
}

}  // namespace voluminar
