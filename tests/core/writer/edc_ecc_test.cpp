/*
 * Tests the sector builders and checksum routines against a separate reference, Ecma130Edc and
 * CheckRawSector from the test support. The reference is itself tied to a known check value and
 * shown to notice single wrong bytes, since the other results rest on it. Sectors are built from
 * seeded data or none, checked as a whole, then compared at fixed offsets.
 */
#include "core/writer/edc_ecc.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "support/ecma130_check.h"

namespace voluminar {
namespace {

using Sector = std::array<uint8_t, kRawSectorSize>;
using test::CheckRawSector;
using test::Ecma130Edc;

std::vector<uint8_t> RandomBytes(size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& b : bytes) b = uint8_t(random());
  return bytes;
}

bool AllZero(const uint8_t* p, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (p[i]) return false;
  return true;
}

TEST(Ecma130Check, EdcMatchesTheCatalogueCheckValue) {
  const char* digits = "123456789";
  EXPECT_EQ(Ecma130Edc(reinterpret_cast<const uint8_t*>(digits), 9), 0x6EC2EDC4u);
}

TEST(Edc, AgreesWithBitSerialDivisionAtEveryLengthAndAlignment) {
  // Past 64 bytes long runs take another way than short ones.
  const std::vector<uint8_t> bytes = RandomBytes(300, 7);
  EXPECT_EQ(EdcUpdate(bytes.data(), 0), 0u);
  // Eight starts meet each position within an 8-byte word, and the counts run from 0 to the end of
  // the 300 bytes, so both sides of the 64-byte change are tried at each alignment.
  for (size_t start = 0; start < 8; ++start)
    for (size_t count = 0; start + count <= bytes.size(); ++count)
      ASSERT_EQ(EdcUpdate(bytes.data() + start, count), Ecma130Edc(bytes.data() + start, count))
          << start << " + " << count;
}

TEST(Edc, ContinuesFromAGivenValue) {
  const std::vector<uint8_t> bytes = RandomBytes(2064, 8);
  // A split at 0 gives an empty first run, and 2063 leaves one byte for the second.
  for (size_t split : {size_t(0), size_t(5), size_t(1000), size_t(2063)})
    EXPECT_EQ(EdcUpdate(bytes.data() + split, bytes.size() - split, EdcUpdate(bytes.data(), split)),
              Ecma130Edc(bytes.data(), bytes.size()))
        << split;
}

// The tens fill the high half of the byte and may pass 9: 123 is 12 tens and 3, so 0xC3. At 160
// the 16 tens no longer fit and the byte wraps to 0x00.
TEST(Bcd, TwoDigitsAndTheLongDiscForm) {
  const struct {
    int value;
    uint8_t bcd;
  } cases[] = {{0, 0x00}, {9, 0x09}, {10, 0x10}, {59, 0x59}, {74, 0x74}, {99, 0x99},
               {100, 0xA0}, {123, 0xC3}, {159, 0xF9}, {160, 0x00}};
  for (const auto& c : cases) EXPECT_EQ(ToBcd(c.value), c.bcd) << c.value;
}

TEST(Mode1Sector, IsValidWithTheAddressInItsHeader) {
  const std::vector<uint8_t> random = RandomBytes(kUserDataSize, 1);
  // The header counts minutes, seconds and frames, 75 to a second, with block 0 at frame 150.
  // Block 4349 is frame 4499, so 59 seconds and 74 frames; 449850 is frame 450000, minute 100,
  // written 0xA0.
  const struct {
    uint32_t block;
    const uint8_t* data;
    std::array<uint8_t, 4> header;
  } cases[] = {
      {0, nullptr, {0x00, 0x02, 0x00, 0x01}},
      {16, random.data(), {0x00, 0x02, 0x16, 0x01}},
      {4349, random.data(), {0x00, 0x59, 0x74, 0x01}},
      {333000, random.data(), {0x74, 0x02, 0x00, 0x01}},
      {449849, nullptr, {0x99, 0x59, 0x74, 0x01}},
      {449850, random.data(), {0xA0, 0x00, 0x00, 0x01}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.block);
    Sector s;
    // Filler that would show up in any byte the builder failed to write.
    s.fill(0xEE);
    MakeMode1Sector(s.data(), c.block, c.data);
    EXPECT_EQ(CheckRawSector(s.data()), "");
    EXPECT_EQ(std::memcmp(s.data() + 12, c.header.data(), 4), 0);
    if (c.data) {
      EXPECT_EQ(std::memcmp(s.data() + 16, c.data, kUserDataSize), 0);
    } else {
      EXPECT_TRUE(AllZero(s.data() + 16, kUserDataSize));
    }
  }
}

// The backup's order of calls: header by hand, then EDC, then ECC over stale parity bytes.
TEST(Mode1Sector, EdcThenEccOverwriteWhateverWasThere) {
  Sector made, byHand;
  MakeMode1Sector(made.data(), 1234, nullptr);
  byHand.fill(0);
  std::memset(byHand.data() + 2064, 0x5A, 4);
  std::memset(byHand.data() + 2076, 0xA5, kRawSectorSize - 2076);
  // The EDC covers the header and the parity covers the EDC, so each call needs the result of the
  // one before.
  WriteSyncAndHeader(byHand.data(), 1234, 1);
  ComputeEdc(byHand.data(), 1);
  ComputeEcc(byHand.data());
  EXPECT_EQ(byHand, made);
}

TEST(Mode2Form1Sector, IsValidWithTheHeaderKeptOutOfTheParity) {
  const std::vector<uint8_t> random = RandomBytes(kUserDataSize, 2);
  for (const uint8_t* data : {static_cast<const uint8_t*>(nullptr), random.data()}) {
    Sector s;
    MakeMode2Form1Sector(s.data(), 449849, data);
    EXPECT_EQ(CheckRawSector(s.data()), "");
    // The 4-byte sub-header stands twice after the header, which moves the user data from byte 16
    // to byte 24.
    const uint8_t headers[12] = {0x99, 0x59, 0x74, 0x02, 0, 0, 0x08, 0, 0, 0, 0x08, 0};
    EXPECT_EQ(std::memcmp(s.data() + 12, headers, sizeof headers), 0);
    if (data) {
      EXPECT_EQ(std::memcmp(s.data() + 24, data, kUserDataSize), 0);
    }
    // Moving the sector changes only its header.
    Sector moved;
    MakeMode2Form1Sector(moved.data(), 7, data);
    EXPECT_EQ(std::memcmp(s.data() + 16, moved.data() + 16, kRawSectorSize - 16), 0);
  }
}

TEST(Ecma130Check, FindsOneWrongByteAnywhere) {
  const std::vector<uint8_t> random = RandomBytes(kUserDataSize, 3);
  Sector mode1, mode2;
  MakeMode1Sector(mode1.data(), 100, random.data());
  MakeMode2Form1Sector(mode2.data(), 100, random.data());
  // P parity fills bytes 2076 to 2247 and Q parity 2248 to 2351. Q's second row starts 52 bytes
  // after its first, so 2248 and 2300 both belong to diagonal 0.
  const struct {
    const Sector* sector;
    size_t position;
    const char* fault;
  } cases[] = {
      {&mode1, 5, "no sync pattern"},
      {&mode1, 13, "EDC at 2064"},   {&mode1, 1000, "EDC at 2064"}, {&mode1, 2065, "EDC at 2064"},
      {&mode1, 2070, "byte 2070"},   {&mode1, 2076, "P column 0 low"},
      {&mode1, 2247, "P column 42 high"}, {&mode1, 2248, "Q diagonal 0 low"},
      {&mode1, 2351, "Q diagonal 25 high"},
      {&mode2, 24, "EDC at 2072"}, {&mode2, 18, "sub-header"},  {&mode2, 2071, "EDC at 2072"},
      {&mode2, 2074, "EDC at 2072"}, {&mode2, 2300, "Q diagonal 0 low"},
  };
  for (const auto& c : cases) {
    Sector s = *c.sector;
    s[c.position] ^= 0x10;
    // Only searched for the expected words, as the report may hold more than them.
    EXPECT_NE(CheckRawSector(s.data()).find(c.fault), std::string::npos)
        << c.position << ": " << CheckRawSector(s.data());
  }
}

}  // namespace
}  // namespace voluminar
