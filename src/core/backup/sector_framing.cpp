#include "core/backup/sector_framing.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/writer/edc_ecc.h"
#include "core/writer/output_file.h"

namespace voluminar {

namespace {

constexpr uint8_t kSync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
constexpr uint32_t kBatchSectors = 50;

uint32_t ReadLittleEndian32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

std::array<uint8_t, 4> MakeSectorHeader(uint32_t lba, uint8_t mode) {
  // The writer's BCD: 100 minutes and more keep counting in the tens digit.
  const uint32_t a = lba + kMsfOffset;
  return {ToBcd(static_cast<int>(a / 4500)), ToBcd(static_cast<int>(a / 75 % 60)), ToBcd(static_cast<int>(a % 75)),
          mode};
}

void FrameUserData(uint8_t* sector, uint32_t lba, uint8_t mode, const uint8_t* userData) {
  if (mode == 2)
    MakeMode2Form1Sector(sector, lba, userData);
  else
    MakeMode1Sector(sector, lba, userData);
}

void GenerateSectors(OutputFile* output, uint8_t* buffer, uint32_t lba, uint32_t count, uint8_t mode) {
  std::vector<uint8_t> batch(output != nullptr ? kBatchSectors * kRawSectorSize : 0);
  while (count > 0) {
    const uint32_t n = std::min(count, kBatchSectors);
    uint8_t* target = output != nullptr ? batch.data() : buffer;
    for (uint32_t i = 0; i < n; ++i) FrameUserData(target + i * kRawSectorSize, lba + i, mode, nullptr);
    if (output != nullptr)
      output->Write(batch.data(), n * kRawSectorSize);
    else
      buffer += n * kRawSectorSize;
    lba += n;
    count -= n;
  }
}

bool RawSectorChecks(const uint8_t* sector, uint32_t lba) {
  if (std::memcmp(sector, kSync, sizeof kSync) != 0) return false;
  const uint8_t mode = sector[15];
  const std::array<uint8_t, 4> header = MakeSectorHeader(lba, mode);
  if (std::memcmp(sector + 12, header.data(), 4) != 0) return false;
  if (mode == 1) return EdcUpdate(sector, 2064) == ReadLittleEndian32(sector + 2064);
  if (mode != 2) return false;
  // Form 2 (sub-mode bit 5) has an optional EDC over its 2324 bytes; zero means none.
  if ((sector[18] & 0x20) != 0) {
    const uint32_t stored = ReadLittleEndian32(sector + 2348);
    return stored == 0 || EdcUpdate(sector + 16, 2332) == stored;
  }
  return EdcUpdate(sector + 16, 2056) == ReadLittleEndian32(sector + 2072);
}

void ReframeSector(uint8_t* sector, uint32_t lba, uint8_t fallbackMode) {
  const bool mode2 = sector[15] == 2 || (sector[15] != 1 && fallbackMode == 2);
  std::array<uint8_t, kUserDataSize> user;
  std::memcpy(user.data(), sector + (mode2 ? 24 : 16), kUserDataSize);
  FrameUserData(sector, lba, mode2 ? 2 : 1, user.data());
}

}  // namespace voluminar
