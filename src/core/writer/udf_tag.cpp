/*
 * Computes the CRC and checksum of a UDF descriptor and writes the tag into its first 16 bytes,
 * reading the body behind them, so a body byte changed afterwards leaves the tag wrong.
 */
#include "core/writer/udf_tag.h"

#include <array>

#include "core/model/both_endian.h"

namespace voluminar {
namespace {

constexpr std::array<uint16_t, 256> MakeCrcTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    unsigned crc = byte << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
    table[byte] = static_cast<uint16_t>(crc);
  }
  return table;
}

constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

uint16_t UdfCrc16(const uint8_t* bytes, std::size_t count) {
  uint16_t crc = 0;
  for (std::size_t i = 0; i < count; ++i)
    crc = static_cast<uint16_t>((crc << 8) ^ kCrcTable[((crc >> 8) ^ bytes[i]) & 0xFF]);
  return crc;
}

uint8_t TagChecksum(const uint8_t* tag) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < kUdfTagSize; ++i)
    if (i != 4) sum += tag[i];
  return static_cast<uint8_t>(sum);
}

void MakeTag(uint8_t* buffer, std::size_t length, uint16_t tagId, uint16_t version, uint32_t location) {
  // The CRC leaves out the tag itself: a 512-byte descriptor has 496 bytes covered. length must be
  // at least 16, or the subtraction wraps.
  const auto crcLength = static_cast<uint16_t>(length - kUdfTagSize);
  PutLe16(buffer, tagId);
  PutLe16(buffer + 2, version);
  buffer[5] = 0;
  PutLe16(buffer + 6, 0);  // serial number
  PutLe16(buffer + 8, UdfCrc16(buffer + kUdfTagSize, crcLength));
  PutLe16(buffer + 10, crcLength);
  PutLe32(buffer + 12, location);
  // Comes last because it sums the other 15 bytes, the CRC and the location among them.
  buffer[4] = TagChecksum(buffer);
}

}  // namespace voluminar
