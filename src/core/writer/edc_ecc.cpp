#include "core/writer/edc_ecc.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Long runs are folded 64 bytes a step with carry-less multiplication where the processor has
// it (about ten times the tables' speed; a raw backup works out two EDCs a sector), then
// reduced by Barrett's method, as for any bit-reflected CRC-32. The constants are reflected
// x^n mod P (n = 4 * 128 +- 32, 128 +- 32, 64), shifted left by one, P itself and x^64 div P.

constexpr uint64_t kEdcPolynomialNormal = 0x18001801B;  // x^32 + x^31 + x^16 + x^15 + x^4 + x^3 + x + 1

constexpr uint64_t Reflect(uint64_t v, unsigned bits) {
  uint64_t r = 0;
  for (unsigned i = 0; i < bits; ++i)
    if (v >> i & 1) r |= uint64_t{1} << (bits - 1 - i);
  return r;
}

constexpr uint64_t FoldConstant(unsigned n, uint64_t polynomial) {
  uint64_t r = 1;
  for (unsigned i = 0; i < n; ++i) {
    r <<= 1;
    if (r >> 32 & 1) r ^= polynomial;
  }
  return Reflect(r, 32) << 1;
}

constexpr uint64_t BarrettConstant(uint64_t polynomial) {
  // x^64 less P x^32 leaves P's lower terms x^32; the other quotient bits follow from there.
  uint64_t quotient = uint64_t{1} << 32;
  uint64_t rest = (polynomial & 0xFFFFFFFF) << 32;
  for (int bit = 63; bit >= 32; --bit)
    if ((rest >> bit) & 1) {
      quotient |= uint64_t{1} << (bit - 32);
      rest ^= polynomial << (bit - 32);
    }
  return Reflect(quotient, 33);
}

struct FoldConstants {
  uint64_t k1, k2, k3, k4, k5, polynomial, barrett;
};

constexpr FoldConstants FoldConstantsFor(uint64_t polynomial) {
  return {FoldConstant(4 * 128 + 32, polynomial), FoldConstant(4 * 128 - 32, polynomial),
          FoldConstant(128 + 32, polynomial),     FoldConstant(128 - 32, polynomial),
          FoldConstant(64, polynomial),           Reflect(polynomial, 33),
          BarrettConstant(polynomial)};
}

// Checked against the constants published for the Ethernet CRC-32.
constexpr FoldConstants kEthernetFold = FoldConstantsFor(0x104C11DB7);
static_assert(kEthernetFold.k1 == 0x154442BD4 && kEthernetFold.k2 == 0x1C6E41596 && kEthernetFold.k3 == 0x1751997D0 &&
              kEthernetFold.k4 == 0x0CCAA009E && kEthernetFold.k5 == 0x163CD6124 &&
              kEthernetFold.polynomial == 0x1DB710641 && kEthernetFold.barrett == 0x1F7011641);
constexpr FoldConstants kEdcFold = FoldConstantsFor(kEdcPolynomialNormal);
static_assert(kEdcFold.polynomial == (uint64_t{kEdcPolynomial} << 1 | 1));

#if defined(__x86_64__)
#define VOL_CARRYLESS __attribute__((target("pclmul,sse4.1")))

VOL_CARRYLESS inline __m128i Load128(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// x times the two constants of k (one per half), plus next.
VOL_CARRYLESS inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// count: at least 64, a multiple of 16.
VOL_CARRYLESS uint32_t EdcFolded(const uint8_t* data, size_t count, uint32_t value) {
  __m128i x1 = _mm_xor_si128(Load128(data), _mm_cvtsi32_si128(static_cast<int>(value)));
  __m128i x2 = Load128(data + 16), x3 = Load128(data + 32), x4 = Load128(data + 48);
  data += 64;
  count -= 64;
  const __m128i k1k2 = _mm_set_epi64x(static_cast<long long>(kEdcFold.k2), static_cast<long long>(kEdcFold.k1));
  for (; count >= 64; count -= 64, data += 64) {
    x1 = Fold(x1, k1k2, Load128(data));
    x2 = Fold(x2, k1k2, Load128(data + 16));
    x3 = Fold(x3, k1k2, Load128(data + 32));
    x4 = Fold(x4, k1k2, Load128(data + 48));
  }
  const __m128i k3k4 = _mm_set_epi64x(static_cast<long long>(kEdcFold.k4), static_cast<long long>(kEdcFold.k3));
  x1 = Fold(Fold(Fold(x1, k3k4, x2), k3k4, x3), k3k4, x4);
  for (; count >= 16; count -= 16, data += 16) x1 = Fold(x1, k3k4, Load128(data));

  // 128 bits to 64, then Barrett's reduction to 32.
  const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
  const __m128i k5 = _mm_set_epi64x(0, static_cast<long long>(kEdcFold.k5));
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 4), _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00));
  const __m128i barrett =
      _mm_set_epi64x(static_cast<long long>(kEdcFold.barrett), static_cast<long long>(kEdcFold.polynomial));
  __m128i t = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10), low32);
  x1 = _mm_xor_si128(x1, _mm_clmulepi64_si128(t, barrett, 0x00));
  return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

bool HasCarrylessMultiply() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return has;
}
#undef VOL_CARRYLESS
#endif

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

#if !defined(__SSE2__)
inline uint64_t LoadLe64(const uint8_t* p) {
  return uint64_t(LoadLe32(p)) | uint64_t(LoadLe32(p + 4)) << 32;
}
#endif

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

// Lanes for codewords side by side: an even number, so that SSE2 takes them two at a time.
constexpr size_t LanesFor(size_t columns) { return (columns + 15) / 16 * 2; }

// a = the sum and h = Horner's sum of `steps` runs of kLanes lanes, run s at runAt(s).
template <size_t kLanes, typename RunAt>
void SumLanes(size_t steps, RunAt runAt, uint64_t* a, uint64_t* h) {
#if defined(__SSE2__)
  // Sixteen elements a register: times alpha is a byte-wise doubling, with the field
  // polynomial's low terms added where the top bit fell out.
  constexpr size_t kVectors = kLanes / 2;
  __m128i va[kVectors], vh[kVectors];
  for (size_t k = 0; k < kVectors; ++k) va[k] = vh[k] = _mm_setzero_si128();
  const __m128i lowTerms = _mm_set1_epi8(0x1D);
  for (size_t s = 0; s < steps; ++s) {
    const uint8_t* run = runAt(s);
    for (size_t k = 0; k < kVectors; ++k) {
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run + 16 * k));
      const __m128i fallen = _mm_and_si128(_mm_cmplt_epi8(vh[k], _mm_setzero_si128()), lowTerms);
      va[k] = _mm_xor_si128(va[k], d);
      vh[k] = _mm_xor_si128(_mm_xor_si128(_mm_add_epi8(vh[k], vh[k]), fallen), d);
    }
  }
  // Little-endian lanes: byte n of a register is byte n % 8 of lane n / 8.
  for (size_t k = 0; k < kVectors; ++k) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(a + 2 * k), va[k]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h + 2 * k), vh[k]);
  }
#else
  for (size_t k = 0; k < kLanes; ++k) a[k] = h[k] = 0;
  for (size_t s = 0; s < steps; ++s) {
    const uint8_t* run = runAt(s);
    for (size_t k = 0; k < kLanes; ++k) {
      const uint64_t d = LoadLe64(run + 8 * k);
      a[k] ^= d;
      h[k] = TimesAlpha(h[k]) ^ d;
    }
  }
#endif
}

// P codewords are the columns of rows of 86 bytes, so a lane is eight neighbouring bytes of a
// row. The last lanes read ten bytes past the row (still inside the sector) into spare columns.
void ComputeP(uint8_t* sector) {
  constexpr size_t kLanes = LanesFor(kPColumns);
  const uint8_t* area = sector + kAreaStart;
  uint64_t a[kLanes], h[kLanes];
  SumLanes<kLanes>(kPRows, [area](size_t j) { return area + kPColumns * j; }, a, h);
  StoreParity(a, h, kPColumns, sector + kPParity, sector + kPParity + kPColumns);
}

// Q codewords run diagonally through the 26 rows of 43 words: step j of diagonal i is word j of
// row (i + j) mod 26. With each column of words copied out twice over, step j of all diagonals
// is one run of bytes: the doubled column j from its word j mod 26 on.
void ComputeQ(uint8_t* sector) {
  constexpr size_t kLanes = LanesFor(kQColumns);
  // The last step's lanes read spare bytes past its run.
  constexpr size_t kRun = 2 * (kQDiagonals - 1) + 8 * kLanes;
  static_assert(kRun >= 2 * kQColumns);
  const uint8_t* area = sector + kAreaStart;
  uint8_t columns[kQLength][kRun];
  for (size_t c = 0; c < kQLength; ++c) {
    uint8_t* column = columns[c];
    for (size_t row = 0; row < kQDiagonals; ++row) std::memcpy(column + 2 * row, area + 2 * (row * kQLength + c), 2);
    std::memcpy(column + kQColumns, column, kQColumns);
    std::memset(column + 2 * kQColumns, 0, kRun - 2 * kQColumns);
  }
  uint64_t a[kLanes], h[kLanes];
  SumLanes<kLanes>(kQLength, [&columns](size_t j) -> const uint8_t* { return columns[j] + 2 * (j % kQDiagonals); }, a, h);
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
#if defined(__x86_64__)
  if (count >= 64 && HasCarrylessMultiply()) {
    const size_t folded = count & ~size_t{15};
    value = EdcFolded(data, folded, value);
    data += folded;
    count -= folded;
  }
#endif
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
  FinishMode2Form1Sector(sector);
}

void FinishMode2Form1Sector(uint8_t* sector) {
  ComputeEdc(sector, 2);
  // Form 1 parity leaves the address out: it does not depend on where the sector lies.
  uint8_t header[4];
  std::memcpy(header, sector + 12, sizeof header);
  std::memset(sector + 12, 0, sizeof header);
  ComputeEcc(sector);
  std::memcpy(sector + 12, header, sizeof header);
}

}  // namespace voluminar
