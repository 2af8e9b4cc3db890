/*
 * Checks a raw 2352-byte sector and returns an empty string or the first fault as text.
 * CheckRawSector tests the sync bytes and picks a mode by byte 15; the mode's check then verifies
 * the EDC and its own fixed bytes before CheckEccSyndromes goes over the P columns and Q
 * diagonals. The checks keep no state between calls, and the caller's sector is not changed.
 */
#include "support/ecma130_check.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace voluminar::test {
namespace {

constexpr size_t kSectorSize = 2352;
constexpr size_t kAreaStart = 12;   // the parity covers the sector from the header on
constexpr size_t kAreaWords = 1170; // 1032 data words, 86 P words, 52 Q words

// Polynomial multiplication over GF(2): shifted copies of a are combined with XOR, so no carries
// pass between bits.
uint64_t CarrylessProduct(uint64_t a, uint64_t b) {
  uint64_t r = 0;
  for (; b; b >>= 1, a <<= 1)
    if (b & 1) r ^= a;
  return r;
}

uint8_t GfMultiply(uint8_t a, uint8_t b) {
  unsigned r = 0, x = a;
  for (; b; b = uint8_t(b >> 1)) {
    if (b & 1) r ^= x;
    x <<= 1;
    // Bit 8 marks a product that has left the byte; the XOR clears it and folds it back in, so
    // 0x80 doubled gives 0x100 ^ 0x11D = 0x1D.
    if (x & 0x100) x ^= 0x11D;  // x^8 + x^4 + x^3 + x^2 + 1
  }
  return uint8_t(r);
}

uint32_t ReverseBits(uint32_t v) {
  uint32_t r = 0;
  for (int i = 0; i < 32; ++i, v >>= 1) r = r << 1 | (v & 1);
  return r;
}

std::string Hex(unsigned v) {
  char text[16];
  std::snprintf(text, sizeof text, "%02x", v);
  return text;
}

// Syndromes S0 = sum c_k and S1 = sum alpha^(n-1-k) c_k of one codeword.
std::string CheckCodeword(const std::vector<uint8_t>& word, const std::string& name) {
  uint8_t s0 = 0, s1 = 0;
  for (uint8_t c : word) {
    s0 ^= c;
    // Horner's rule: multiplying before adding leaves the first byte with the highest power of
    // alpha and the last with alpha^0, which is why the order of the bytes in word matters.
    s1 = uint8_t(GfMultiply(s1, 2) ^ c);
  }
  if (s0 == 0 && s1 == 0) return "";
  return name + ": syndromes " + Hex(s0) + " " + Hex(s1);
}

uint8_t AreaByte(const uint8_t* sector, size_t word, int plane) {
  // Each 16-bit word is split into its low byte (plane 0) and high byte (plane 1), and each plane
  // forms codewords of its own.
  return sector[kAreaStart + 2 * word + plane];
}

std::string PlaneName(int plane) { return plane ? " high" : " low"; }

// P: 43 word columns of 24 data words and 2 parity words, rows of 43 words.
std::string CheckP(const uint8_t* sector) {
  for (size_t column = 0; column < 43; ++column)
    for (int plane = 0; plane < 2; ++plane) {
      std::vector<uint8_t> word;
      for (size_t row = 0; row < 26; ++row)
        word.push_back(AreaByte(sector, 43 * row + column, plane));
      std::string fault =
          CheckCodeword(word, "P column " + std::to_string(column) + PlaneName(plane));
      if (!fault.empty()) return fault;
    }
  return "";
}

// Q: 26 diagonals of 43 words stepping 44 words (mod 1118), then 2 parity words.
std::string CheckQ(const uint8_t* sector) {
  for (size_t diagonal = 0; diagonal < 26; ++diagonal)
    for (int plane = 0; plane < 2; ++plane) {
      std::vector<uint8_t> word;
      // Word 44k + 43d moves one row down and one column right each step. Diagonal 25 starts at
      // word 1075, and its next step, 1119, wraps to word 1. The range of 1118 words includes the
      // P parity, so Q protects that too.
      for (size_t k = 0; k < 43; ++k)
        word.push_back(AreaByte(sector, (44 * k + 43 * diagonal) % 1118, plane));
      word.push_back(AreaByte(sector, 1118 + diagonal, plane));
      word.push_back(AreaByte(sector, 1144 + diagonal, plane));
      std::string fault =
          CheckCodeword(word, "Q diagonal " + std::to_string(diagonal) + PlaneName(plane));
      if (!fault.empty()) return fault;
    }
  return "";
}

std::string CheckEdc(const uint8_t* sector, size_t from, size_t to) {
  const uint32_t expected = Ecma130Edc(sector + from, to - from);
  uint32_t stored = 0;
  // The stored EDC is little-endian, so it is read from its last byte down to its first.
  for (int i = 3; i >= 0; --i) stored = stored << 8 | sector[to + i];
  if (stored == expected) return "";
  return "EDC at " + std::to_string(to) + " is " + Hex(stored) + ", not " + Hex(expected);
}

std::string CheckMode1(const uint8_t* sector) {
  std::string fault = CheckEdc(sector, 0, 2064);
  if (!fault.empty()) return fault;
  for (size_t i = 2068; i < 2076; ++i)
    if (sector[i] != 0) return "byte " + std::to_string(i) + " is not zero";
  return CheckEccSyndromes(sector);
}

std::string CheckMode2(const uint8_t* sector) {
  if (std::memcmp(sector + 16, sector + 20, 4) != 0) return "sub-header copies differ";
  if (sector[18] & 0x20) return "Mode 2 Form 2 is not checked";
  std::string fault = CheckEdc(sector, 16, 2072);
  if (!fault.empty()) return fault;
  // Form 1 parity is computed as if the four header bytes were zero, so they are cleared in a
  // copy.
  std::vector<uint8_t> zeroHeader(sector, sector + kSectorSize);
  std::memset(zeroHeader.data() + 12, 0, 4);
  return CheckEccSyndromes(zeroHeader.data());
}

}  // namespace

uint32_t Ecma130Edc(const uint8_t* data, size_t count) {
  // The product is 0x18001801B; the cast to 32 bits below drops the x^32 term, which the bit
  // shifted out of reg already stands for.
  const uint64_t polynomial = CarrylessProduct(0x18005, 0x10007);  // the two factors
  uint32_t reg = 0;
  for (size_t n = 0; n < count; ++n)
    for (int bit = 0; bit < 8; ++bit) {
      const bool feedback = ((reg >> 31) ^ (data[n] >> bit)) & 1;
      reg <<= 1;
      if (feedback) reg ^= uint32_t(polynomial);
    }
  // The division puts the first bit taken at the top of the register, whereas the EDC is kept with
  // its bits in the opposite order.
  return ReverseBits(reg);
}

std::string CheckEccSyndromes(const uint8_t* sector) {
  static_assert(kAreaStart + 2 * kAreaWords == kSectorSize);
  std::string fault = CheckP(sector);
  return fault.empty() ? CheckQ(sector) : fault;
}

std::string CheckRawSector(const uint8_t* sector) {
  static const uint8_t kSync[12] = {0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
  if (std::memcmp(sector, kSync, sizeof kSync) != 0) return "no sync pattern";
  switch (sector[15]) {
    case 1: return CheckMode1(sector);
    case 2: return CheckMode2(sector);
    default: return "mode " + std::to_string(sector[15]) + " is not checked";
  }
}

}  // namespace voluminar::test
