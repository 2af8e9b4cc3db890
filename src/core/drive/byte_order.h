/*
 * Builds and splits numbers byte by byte with shifts, so the read and write functions give the
 * same result on any host and need no alignment.
 */
#pragma once
// Drive replies and CDB fields are big-endian; these turn them into host numbers and back.

#include <cstdint>

namespace voluminar {

constexpr uint16_t Swap16(uint16_t value) { return static_cast<uint16_t>((value >> 8) | (value << 8)); }

constexpr uint32_t Swap32(uint32_t value) {
  return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) | (value << 24);
}

constexpr uint16_t ReadBigEndian16(const uint8_t* bytes) {
  return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

constexpr uint32_t ReadBigEndian32(const uint8_t* bytes) {
  // Each high byte is widened before its shift; as a plain int, 0x80 shifted by 24 would reach the
  // sign bit.
  return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
         (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
}

constexpr void WriteBigEndian16(uint8_t* bytes, uint16_t value) {
  bytes[0] = static_cast<uint8_t>(value >> 8);
  bytes[1] = static_cast<uint8_t>(value);
}

constexpr void WriteBigEndian24(uint8_t* bytes, uint32_t value) {
  // Bits 24-31 are dropped: 0x01020304 is stored as 02 03 04.
  bytes[0] = static_cast<uint8_t>(value >> 16);
  bytes[1] = static_cast<uint8_t>(value >> 8);
  bytes[2] = static_cast<uint8_t>(value);
}

constexpr void WriteBigEndian32(uint8_t* bytes, uint32_t value) {
  bytes[0] = static_cast<uint8_t>(value >> 24);
  bytes[1] = static_cast<uint8_t>(value >> 16);
  bytes[2] = static_cast<uint8_t>(value >> 8);
  bytes[3] = static_cast<uint8_t>(value);
}

}  // namespace voluminar
