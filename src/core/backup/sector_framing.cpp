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
constexpr uint8_t kForm2SubMode = 0x20;
constexpr std::size_t kMode1EdcAt = 2064;
constexpr std::size_t kForm1EdcAt = 2072;
constexpr std::size_t kForm2EdcAt = 2348;

uint32_t ReadLittleEndian32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void WriteLittleEndian32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

bool AllZero(const uint8_t* from, const uint8_t* to) {
  return std::all_of(from, to, [](uint8_t b) { return b == 0; });
}

bool HasSync(const uint8_t* sector) { return std::memcmp(sector, kSync, sizeof kSync) == 0; }

bool HasBcdAddress(const uint8_t* sector, uint32_t lba) {
  return std::memcmp(sector + 12, MakeSectorHeader(lba, sector[15]).data(), 3) == 0;
}

// The address as some drives write it: minutes, seconds and frames as plain numbers.
bool HasBinaryAddress(const uint8_t* sector, uint32_t lba) {
  const uint64_t a = uint64_t{lba} + kMsfOffset;
  return sector[12] == a / 4500 && sector[13] == a / 75 % 60 && sector[14] == a % 75;
}

// CD-ROM XA sectors repeat their sub-header; a Mode 2 sector without forms has user data there.
bool HasXaSubHeader(const uint8_t* sector) { return std::memcmp(sector + 16, sector + 20, 4) == 0; }
bool IsForm2(const uint8_t* sector) { return (sector[18] & kForm2SubMode) != 0; }

bool EdcAt(const uint8_t* sector, std::size_t from, std::size_t at) {
  return EdcUpdate(sector + from, at - from) == ReadLittleEndian32(sector + at);
}

// Where the EDC and ECC of a Mode 1 or Form 1 sector begin; 0 for sectors without them.
std::size_t ParityStart(const uint8_t* sector) {
  if (sector[15] == 1) return kMode1EdcAt;
  if (sector[15] == 2 && HasXaSubHeader(sector) && !IsForm2(sector)) return kForm1EdcAt;
  return 0;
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
  if (!HasSync(sector) || !HasBcdAddress(sector, lba)) return false;
  switch (sector[15]) {
    case 0: return AllZero(sector + 16, sector + kRawSectorSize);
    case 1: return EdcAt(sector, 0, kMode1EdcAt);
    case 2:
      if (!HasXaSubHeader(sector)) return true;
      if (IsForm2(sector)) return ReadLittleEndian32(sector + kForm2EdcAt) == 0 || EdcAt(sector, 16, kForm2EdcAt);
      return EdcAt(sector, 16, kForm1EdcAt);
    default: return false;
  }
}

RawSectorSign SignOfRawSector(const uint8_t* sector, uint32_t lba) {
  const uint8_t mode = sector[15];
  if (!HasSync(sector) || (mode != 1 && mode != 2)) return RawSectorSign::Unclear;
  const bool bcd = HasBcdAddress(sector, lba);
  if (!bcd) return HasBinaryAddress(sector, lba) ? RawSectorSign::Faked : RawSectorSign::Unclear;
  // Below ten seconds and ten frames both ways of writing the address agree: only the
  // missing parity tells.
  const std::size_t parity = ParityStart(sector);
  if (parity != 0 && AllZero(sector + parity, sector + kRawSectorSize)) return RawSectorSign::Faked;
  const bool edcRecorded = parity != 0 || (mode == 2 && HasXaSubHeader(sector) &&
                                           ReadLittleEndian32(sector + kForm2EdcAt) != 0);
  return edcRecorded && RawSectorChecks(sector, lba) ? RawSectorSign::Genuine : RawSectorSign::Unclear;
}

void RebuildFakedSector(uint8_t* sector, uint32_t lba, uint8_t fallbackMode) {
  uint8_t mode = sector[15];
  if (mode != 1 && mode != 2) mode = fallbackMode == 2 ? 2 : 1;
  if (mode == 1) {
    std::array<uint8_t, kUserDataSize> user;
    std::memcpy(user.data(), sector + 16, kUserDataSize);
    MakeMode1Sector(sector, lba, user.data());
    return;
  }
  WriteSyncAndHeader(sector, lba, 2);
  if (!HasXaSubHeader(sector)) return;
  if (IsForm2(sector))
    WriteLittleEndian32(sector + kForm2EdcAt, EdcUpdate(sector + 16, kForm2EdcAt - 16));
  else
    FinishMode2Form1Sector(sector);
}

}  // namespace voluminar
