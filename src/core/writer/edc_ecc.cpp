#include "core/writer/edc_ecc.h"

#include <array>
#include <cstring>

namespace voluminar {
namespace {

// ---- EDC -------------------------------------------------------------------------------------

constexpr uint32_t kEdcPolynomial = 0xD8018001;  // bit-reversed (x^16+x^15+x^2+1)(x^16+x^2+x+1)

// Sixteen tables so that sixteen bytes are folded in per step (the steps depend on each other,
// so fewer and wider steps are faster); table 0 is the byte-at-a-time table.
constexpr size_t kEdcSlice = 16;
using EdcTables = std::array<std::array<uint32_t, 256>, kEdcSlice>;

constexpr EdcTables BuildEdcTables() {
  EdcTables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t v = i;
    for (int bit = 0; bit < 8; ++bit) v = (v >> 1) ^ ((v & 1) ? kEdcPolynomial : 0);
    t[0][i] = v;
  }
  for (size_t k = 1; k < t.size(); ++k)
    for (size_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}

constexpr EdcTables kEdc = BuildEdcTables();

inline uint32_t LoadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void StoreLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// ---- GF(2^8), field polynomial x^8+x^4+x^3+x^2+1 ---------------------------------------------

struct GaloisField {
  std::array<uint8_t, 255> antilog{};  // alpha^n, alpha = 2
  std::array<uint8_t, 256> log{};      // log[0] is unused
};

constexpr GaloisField BuildField() {
  GaloisField f;
  unsigned x = 1;
  for (unsigned n = 0; n < 255; ++n) {
    f.antilog[n] = uint8_t(x);
    f.log[x] = uint8_t(n);
    x <<= 1;
    if (x & 0x100) x ^= 0x11D;
  }
  return f;
}

constexpr GaloisField kField = BuildField();

constexpr uint8_t Multiply(uint8_t a, uint8_t b) {
  if (a == 0 || b == 0) return 0;
  return kField.antilog[(kField.log[a] + kField.log[b]) % 255];
}

using ProductTable = std::array<uint8_t, 256>;

constexpr ProductTable ProductsBy(uint8_t factor) {
  ProductTable t{};
  for (unsigned x = 0; x < 256; ++x) t[x] = Multiply(factor, uint8_t(x));
  return t;
}

constexpr uint8_t kInverseOfOnePlusAlpha = 0xF4;
static_assert(Multiply(kInverseOfOnePlusAlpha, 1 ^ 2) == 1);
constexpr ProductTable kTimesInverse = ProductsBy(kInverseOfOnePlusAlpha);
constexpr ProductTable kTimesAlphaSquared = ProductsBy(kField.antilog[2]);

// Eight field elements times alpha at once, one per byte lane.
constexpr uint64_t TimesAlpha(uint64_t x) {
  const uint64_t carries = (x >> 7) & 0x0101010101010101;
  return ((x & 0x7F7F7F7F7F7F7F7F) << 1) ^ (carries * 0x1D);
}

constexpr bool TimesAlphaAgreesWithTheField() {
  for (unsigned x = 0; x < 256; ++x)
    if (uint8_t(TimesAlpha(uint64_t(x) << 56 | x) >> 56) != Multiply(2, uint8_t(x))) return false;
  return true;
}
static_assert(TimesAlphaAgreesWithTheField());

// ---- ECC -----------------------------------------------------------------------------------
// Both codes weight their n - 2 data bytes d_j with alpha^(n - 1 - j). Many codewords are worked
// on side by side, eight per 64-bit lane, with Horner's rule: h := alpha h + d over the data gives
// sum alpha^(n - 3 - j) d_j, so the weighted sum b is alpha^2 h.

constexpr size_t kAreaStart = 12;    // the parity covers the sector from the header on
constexpr size_t kPColumns = 86;     // byte columns: 43 word columns, two byte planes each
constexpr size_t kPRows = 24;
constexpr size_t kQDiagonals = 26;
constexpr size_t kQLength = 43;      // words on a diagonal
constexpr size_t kQColumns = 2 * kQDiagonals;  // a low and a high byte per diagonal
constexpr size_t kPParity = 2076;
constexpr size_t kQParity = 2248;

const uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
const uint8_t kDataSubHeader[8] = {0, 0, 0x08, 0, 0, 0, 0x08, 0};

inline uint64_t LoadLe64(const uint8_t* p) {
  return uint64_t(LoadLe32(p)) | uint64_t(LoadLe32(p + 4)) << 32;
}

inline uint8_t LaneByte(const uint64_t* lanes, size_t n) {
  return uint8_t(lanes[n / 8] >> (8 * (n % 8)));
}

// The two parity bytes of each codeword, from a = sum d and h: with weights alpha and 1 for them,
// P0 = (a + b) / (1 + alpha) and P1 = P0 + a make both checks vanish.
void StoreParity(const uint64_t* a, const uint64_t* h, size_t columns, uint8_t* first,
                 uint8_t* second) {
  for (size_t n = 0; n < columns; ++n) {
    const uint8_t sum = LaneByte(a, n);
    const uint8_t p0 = kTimesInverse[sum ^ kTimesAlphaSquared[LaneByte(h, n)]];
    first[n] = p0;
    second[n] = uint8_t(p0 ^ sum);
  }
}

// P codewords are the columns of rows of 86 bytes, so a lane is eight neighbouring bytes of a
// row. The last lane reads two bytes past the row (still inside the sector) into spare columns.
void ComputeP(uint8_t* sector) {
  constexpr size_t kLanes = (kPColumns + 7) / 8;
  const uint8_t* area = sector + kAreaStart;
  uint64_t a[kLanes] = {}, h[kLanes] = {};
  for (size_t j = 0; j < kPRows; ++j) {
    const uint8_t* row = area + kPColumns * j;
    for (size_t k = 0; k < kLanes; ++k) {
      const uint64_t d = LoadLe64(row + 8 * k);
      a[k] ^= d;
      h[k] = TimesAlpha(h[k]) ^ d;
    }
  }
  StoreParity(a, h, kPColumns, sector + kPParity, sector + kPParity + kPColumns);
}

// Q codewords run diagonally through the 26 rows of 43 words: step j of diagonal i is word j of
// row (i + j) mod 26. With each column of words copied out twice over, step j of all diagonals
// is one run of bytes: the doubled column j from its word j mod 26 on.
void ComputeQ(uint8_t* sector) {
  constexpr size_t kLanes = (kQColumns + 7) / 8;
  constexpr size_t kRun = 2 * kQColumns + 4;  // the last lane reads 4 spare bytes past the run
  const uint8_t* area = sector + kAreaStart;
  uint8_t columns[kQLength][kRun];
  for (size_t c = 0; c < kQLength; ++c) std::memset(columns[c] + 2 * kQColumns, 0, 4);
  for (size_t row = 0; row < kQDiagonals; ++row)
    for (size_t c = 0; c < kQLength; ++c) {
      const uint8_t* word = area + 2 * (row * kQLength + c);
      uint8_t* copy = columns[c] + 2 * row;
      copy[0] = copy[kQColumns] = word[0];
      copy[1] = copy[kQColumns + 1] = word[1];
    }
  uint64_t a[kLanes] = {}, h[kLanes] = {};
  for (size_t j = 0; j < kQLength; ++j) {
    const uint8_t* step = columns[j] + 2 * (j % kQDiagonals);
    for (size_t k = 0; k < kLanes; ++k) {
      const uint64_t d = LoadLe64(step + 8 * k);
      a[k] ^= d;
      h[k] = TimesAlpha(h[k]) ^ d;
    }
  }
  StoreParity(a, h, kQColumns, sector + kQParity, sector + kQParity + kQColumns);
}

void FillUserData(uint8_t* target, const uint8_t* userData) {
  if (userData)
    std::memcpy(target, userData, kUserDataSize);
  else
    std::memset(target, 0, kUserDataSize);
}

}  // namespace

uint8_t ToBcd(int value) {
  const unsigned v = static_cast<unsigned>(value);
  return uint8_t((v / 10 % 16) << 4 | v % 10);
}

uint32_t EdcUpdate(const uint8_t* data, size_t count, uint32_t value) {
  for (; count >= kEdcSlice; count -= kEdcSlice, data += kEdcSlice) {
    const uint32_t first = value ^ LoadLe32(data);
    value = 0;
    for (size_t k = 0; k < kEdcSlice; k += 4) {
      const uint32_t word = k == 0 ? first : LoadLe32(data + k);
      const size_t t = kEdcSlice - 1 - k;
      value ^= kEdc[t][word & 0xFF] ^ kEdc[t - 1][(word >> 8) & 0xFF] ^
               kEdc[t - 2][(word >> 16) & 0xFF] ^ kEdc[t - 3][word >> 24];
    }
  }
  for (; count > 0; --count, ++data) value = kEdc[0][(value ^ *data) & 0xFF] ^ (value >> 8);
  return value;
}

void ComputeEdc(uint8_t* sector, int mode) {
  if (mode == 1)
    StoreLe32(sector + 2064, EdcUpdate(sector, 2064));
  else if (mode == 2)
    StoreLe32(sector + 2072, EdcUpdate(sector + 16, 2056));
}

void ComputeEcc(uint8_t* sector) {
  ComputeP(sector);
  ComputeQ(sector);
}

void WriteSyncAndHeader(uint8_t* sector, uint32_t block, uint8_t mode) {
  std::memcpy(sector, kSync, sizeof kSync);
  const uint64_t address = uint64_t(block) + kMsfOffset;
  sector[12] = ToBcd(int(address / 4500 % 160));  // the BCD form repeats every 160 minutes
  sector[13] = ToBcd(int(address / 75 % 60));
  sector[14] = ToBcd(int(address % 75));
  sector[15] = mode;
}

void MakeMode1Sector(uint8_t* sector, uint32_t block, const uint8_t* userData) {
  WriteSyncAndHeader(sector, block, 1);
  FillUserData(sector + 16, userData);
  ComputeEdc(sector, 1);
  std::memset(sector + 2068, 0, 8);
  ComputeEcc(sector);
}

void MakeMode2Form1Sector(uint8_t* sector, uint32_t block, const uint8_t* userData) {
  WriteSyncAndHeader(sector, block, 2);
  std::memcpy(sector + 16, kDataSubHeader, sizeof kDataSubHeader);
  FillUserData(sector + 24, userData);
  ComputeEdc(sector, 2);
  // Form 1 parity leaves the address out: it does not depend on where the sector lies.
  uint8_t header[4];
  std::memcpy(header, sector + 12, sizeof header);
  std::memset(sector + 12, 0, sizeof header);
  ComputeEcc(sector);
  std::memcpy(sector + 12, header, sizeof header);
}

}  // namespace voluminar
