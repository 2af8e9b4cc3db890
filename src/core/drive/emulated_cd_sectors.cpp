/*
 * Converts CD sectors between their stored, whole and transferred forms, keeping no state between
 * calls. For reading, a stored block is made whole, its kind is told from the track mode and
 * sub-header, and the flags then pick the fields to return. ReadCdBlockSize and CopyReadCdFields
 * take their fields from the same SelectedSpans, so the size announced is the size copied. For
 * writing, the data block type settles the block length, the track's mode and how the missing
 * parts of the sector are filled in.
 */
#include "core/drive/emulated_cd_sectors.h"

#include <cstring>

#include "core/writer/edc_ecc.h"

namespace voluminar {
namespace {

// These three are bits of the READ CD flags byte; bits 5-6 hold the header code and bits 1-2 the
// C2 code.
constexpr uint8_t kSyncBit = 0x80;
constexpr uint8_t kUserDataBit = 0x10;
constexpr uint8_t kEdcEccBit = 0x08;
// Bit 5 of the sub-mode byte, which is the third byte of the sub-header and so raw[18].
constexpr uint8_t kForm2SubMode = 0x20;

// Byte range within a raw sector; to is exclusive, and from equal to to means the field is absent.
struct Span {
  std::size_t from = 0;
  std::size_t to = 0;
  std::size_t Size() const { return to - from; }
};

// The fields of a data sector in the order READ CD returns them.
struct SectorFields {
  Span sync{0, 12};
  Span header{12, 16};
  Span subHeader;
  Span user;
  Span edcEcc;
};

// The Mode 1 tail of 288 bytes is 4 of EDC, 8 zero bytes and 276 of parity; Form 1 has no zero
// bytes, hence 280. Audio keeps the default sync and header spans, which SelectedSpans passes
// over.
SectorFields FieldsOf(CdSectorKind kind) {
  SectorFields f;
  switch (kind) {
    case CdSectorKind::Mode1:
      f.subHeader = {16, 16};
      f.user = {16, 2064};
      f.edcEcc = {2064, 2352};
      break;
    case CdSectorKind::Mode2Form1:
      f.subHeader = {16, 24};
      f.user = {24, 2072};
      f.edcEcc = {2072, 2352};
      break;
    case CdSectorKind::Mode2Form2:
      f.subHeader = {16, 24};
      f.user = {24, 2348};
      f.edcEcc = {2348, 2352};
      break;
    case CdSectorKind::Audio:
      f.user = {0, 2352};
      break;
  }
  return f;
}

// Code 3 also gives 0 here, so ReadCdBlockSize has to refuse it beforehand.
std::size_t C2Bytes(uint8_t flags) {
  switch ((flags >> 1) & 3) {
    case 1: return 294;
    case 2: return 296;
    default: return 0;
  }
}

// The spans flags select, in order: sync, header, sub-header, user data, EDC/ECC at most.
constexpr int kMaxSpans = 5;
// Returns how many entries of out are filled. Flags 0xF8 on Mode 1 select sync 12, header 4, user
// data 2048 and EDC/ECC 288, together 2352; the sub-header is asked for too but is empty and
// skipped.
int SelectedSpans(uint8_t flags, CdSectorKind kind, Span out[kMaxSpans]) {
  const SectorFields f = FieldsOf(kind);
  int count = 0;
  // Audio has no inner fields, so the sync, header and EDC/ECC bits are ignored.
  if (kind == CdSectorKind::Audio) {
    if (flags & kUserDataBit) out[count++] = f.user;
    return count;
  }
  const uint8_t headers = (flags >> 5) & 3;
  if (flags & kSyncBit) out[count++] = f.sync;
  if (headers == 1 || headers == 3) out[count++] = f.header;
  if ((headers == 2 || headers == 3) && f.subHeader.Size() != 0) out[count++] = f.subHeader;
  if (flags & kUserDataBit) out[count++] = f.user;
  if (flags & kEdcEccBit) out[count++] = f.edcEcc;
  return count;
}

// The sub-header is stored twice, at bytes 16-19 and 20-23. For Form 2 the form bit is set in both
// copies whatever the host sent, so that KindOfSector later recognises the sector.
void PutMode2Header(uint8_t* raw, uint32_t lba, const uint8_t subHeader[4], bool form2) {
  WriteSyncAndHeader(raw, lba, 2);
  for (int copy = 0; copy < 2; ++copy) {
    std::memcpy(raw + 16 + copy * 4, subHeader, 4);
    if (form2) raw[16 + copy * 4 + 2] |= kForm2SubMode;
  }
}

// Needs header, sub-header and user data in place. The EDC comes first because the parity covers
// it.
void FinishForm1(uint8_t* raw) {
  ComputeEdc(raw, 2);
  // The parity of a Form 1 sector is taken over a zero header.
  uint8_t header[4];
  // The real block address is kept aside and put back once the parity is done.
  std::memcpy(header, raw + 12, 4);
  std::memset(raw + 12, 0, 4);
  ComputeEcc(raw);
  std::memcpy(raw + 12, header, 4);
}

// The EDC covers the 8 sub-header bytes and 2324 data bytes, 16 up to 2348, and is stored lowest
// byte first: 0x12345678 becomes 78 56 34 12.
void FinishForm2(uint8_t* raw) {
  const uint32_t edc = EdcUpdate(raw + 16, 2332);
  for (int i = 0; i < 4; ++i) raw[2348 + i] = static_cast<uint8_t>(edc >> (8 * i));
}

}  // namespace

// raw needs room for 2352 bytes. Any sector size other than 2352 and 2336 is taken as 2048 bytes
// of Mode 1 user data.
void MakeRawFromStored(const MediumTrack& track, const uint8_t* stored, uint32_t lba, uint8_t* raw) {
  switch (track.sectorSize) {
    case 2352: std::memcpy(raw, stored, 2352); return;
    case 2336:
      WriteSyncAndHeader(raw, lba, 2);
      std::memcpy(raw + 16, stored, 2336);
      return;
    default: MakeMode1Sector(raw, lba, stored); return;
  }
}

// raw is read only for Mode 2, where the sub-header must already be in place.
CdSectorKind KindOfSector(SectorMode mode, const uint8_t* raw) {
  if (mode == SectorMode::Audio) return CdSectorKind::Audio;
  if (mode == SectorMode::Mode1) return CdSectorKind::Mode1;
  return (raw[18] & kForm2SubMode) != 0 ? CdSectorKind::Mode2Form2 : CdSectorKind::Mode2Form1;
}

bool MatchesExpectedType(uint8_t expectedType, CdSectorKind kind) {
  switch (expectedType) {
    case 0: return true;
    case 1: return kind == CdSectorKind::Audio;
    case 2: return kind == CdSectorKind::Mode1;
    case 3: return kind == CdSectorKind::Mode2Form1 || kind == CdSectorKind::Mode2Form2;
    case 4: return kind == CdSectorKind::Mode2Form1;
    case 5: return kind == CdSectorKind::Mode2Form2;
    default: return false;
  }
}

// Flags that select nothing give a size of 0, not nullopt. For a Mode 1 sector, 0x10 gives 2048,
// and 0x12 gives 2342 with the 294 C2 bytes.
std::optional<std::size_t> ReadCdBlockSize(uint8_t flags, CdSectorKind kind) {
  if (((flags >> 1) & 3) == 3) return std::nullopt;
  // The combination checks are left out for audio, where those bits select nothing.
  if (kind != CdSectorKind::Audio) {
    const uint8_t headers = (flags >> 5) & 3;
    if ((flags & kSyncBit) && headers != 1 && headers != 3) return std::nullopt;
    if ((flags & kEdcEccBit) && !(flags & kUserDataBit)) return std::nullopt;
  }
  Span spans[kMaxSpans];
  const int count = SelectedSpans(flags, kind, spans);
  std::size_t size = C2Bytes(flags);
  for (int i = 0; i < count; ++i) size += spans[i].Size();
  return size;
}

// Call only with flags ReadCdBlockSize accepted, and with that much room in out; the C2 bytes
// follow the last field.
void CopyReadCdFields(uint8_t flags, CdSectorKind kind, const uint8_t* raw, uint8_t* out) {
  Span spans[kMaxSpans];
  const int count = SelectedSpans(flags, kind, spans);
  for (int i = 0; i < count; ++i) {
    std::memcpy(out, raw + spans[i].from, spans[i].Size());
    out += spans[i].Size();
  }
  std::memset(out, 0, C2Bytes(flags));
}

// Types 11 and 13 carry the 8 sub-header bytes in front of the data (2048 + 8, 2324 + 8); types 10
// and 12 leave them to the write parameters.
std::size_t CdWriteBlockLength(uint8_t dataBlockType) {
  switch (dataBlockType) {
    case 0: return 2352;
    case 8: return 2048;
    case 9: return 2336;
    case 10: return 2048;
    case 11: return 2056;
    case 12: return 2324;
    case 13: return 2332;
    default: return 0;
  }
}

// firstBlock is read only for raw blocks of a data track (bit 2 of trackMode set) and must then
// reach byte 15, the mode byte of the header.
SectorMode ModeOfWrittenTrack(uint8_t dataBlockType, uint8_t trackMode, const uint8_t* firstBlock) {
  if (dataBlockType == 0) {
    if ((trackMode & 0x04) == 0) return SectorMode::Audio;
    return firstBlock[15] == 2 ? SectorMode::Mode2 : SectorMode::Mode1;
  }
  return dataBlockType == 8 ? SectorMode::Mode1 : SectorMode::Mode2;
}

// data must hold CdWriteBlockLength bytes. An unsupported block type leaves raw all zeros.
void MakeWrittenSector(uint8_t dataBlockType, const uint8_t subHeader[4], const uint8_t* data, uint32_t lba,
                       uint8_t* raw) {
  std::memset(raw, 0, kRawSectorSize);
  switch (dataBlockType) {
    case 0: std::memcpy(raw, data, kRawSectorSize); return;
    case 8: MakeMode1Sector(raw, lba, data); return;
    case 9:
      WriteSyncAndHeader(raw, lba, 2);
      std::memcpy(raw + 16, data, 2336);
      return;
    case 10:
      PutMode2Header(raw, lba, subHeader, false);
      std::memcpy(raw + 24, data, 2048);
      FinishForm1(raw);
      return;
    case 11:
      // The sub-header arrives with the data here, so only sync and header are made before the EDC
      // and parity.
      WriteSyncAndHeader(raw, lba, 2);
      std::memcpy(raw + 16, data, 2056);
      FinishForm1(raw);
      return;
    case 12:
      PutMode2Header(raw, lba, subHeader, true);
      std::memcpy(raw + 24, data, 2324);
      FinishForm2(raw);
      return;
    case 13:
      WriteSyncAndHeader(raw, lba, 2);
      std::memcpy(raw + 16, data, 2332);
      FinishForm2(raw);
      return;
    default: return;
  }
}

}  // namespace voluminar
