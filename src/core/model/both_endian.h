/*
 * Writes and reads integers byte by byte, so the result depends neither on the machine's byte
 * order nor on alignment. The caller must provide enough room, as nothing is checked.
 */
#pragma once
// ECMA-119 numbers: little-endian, big-endian, and both orders one after the other.

#include <cstdint>

namespace voluminar {

inline void PutLe16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void PutBe16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }
inline void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void PutBe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}
// 0x1234 becomes 34 12 12 34; the 32-bit form fills eight bytes the same way.
inline void PutBoth16(uint8_t* p, uint16_t v) { PutLe16(p, v); PutBe16(p + 2, v); }
inline void PutBoth32(uint8_t* p, uint32_t v) { PutLe32(p, v); PutBe32(p + 4, v); }

inline uint16_t GetLe16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint16_t GetBe16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t GetLe32(const uint8_t* p) {
  // Each byte is widened before shifting, because a byte of 0x80 or more shifted by 24 would
  // overflow int.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint32_t GetBe32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

}  // namespace voluminar
