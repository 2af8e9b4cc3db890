/*
 * Checks the primary GPT held in a buffer of the system area and rewrites it for an image whose
 * end and boot images move. ReadGptHeader hands out a header only after the bounds and checksums
 * hold, and UpdateGpt does its pointer arithmetic on that header without testing it again, so it
 * must be given one read from the same area. UpdateGpt works in place: entries change first, then
 * their checksum goes into the primary header, and the backup is built from the finished primary.
 */
#include "core/boot/gpt.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "core/model/both_endian.h"

namespace voluminar {
namespace {

constexpr std::size_t kHeaderAt = kSectorBytes;
constexpr char kSignature[] = "EFI PART";
constexpr uint32_t kMinHeaderBytes = 92;
constexpr uint32_t kMinEntryBytes = 128;
constexpr uint32_t kMaxEntryBytes = 4096;

// Header fields, from the header's start.
constexpr std::size_t kHeaderCrcAt = 16;
constexpr std::size_t kMyLbaAt = 24;
constexpr std::size_t kAlternateLbaAt = 32;
constexpr std::size_t kLastUsableAt = 48;
constexpr std::size_t kEntriesLbaAt = 72;
constexpr std::size_t kEntryCountAt = 80;
constexpr std::size_t kEntryBytesAt = 84;
constexpr std::size_t kEntriesCrcAt = 88;
// Entry fields.
constexpr std::size_t kTypeGuidBytes = 16;
constexpr std::size_t kFirstLbaAt = 32;
constexpr std::size_t kLastLbaAt = 40;
constexpr std::size_t kNameAt = 56;
constexpr std::size_t kNameUnits = 36;

uint64_t GetLe64(const uint8_t* p) { return uint64_t{GetLe32(p)} | uint64_t{GetLe32(p + 4)} << 32; }
void PutLe64(uint8_t* p, uint64_t v) {
  PutLe32(p, static_cast<uint32_t>(v));
  PutLe32(p + 4, static_cast<uint32_t>(v >> 32));
}

uint32_t Crc32(const uint8_t* data, std::size_t size) {
  return static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), data, static_cast<uInt>(size)));
}

// The header's checksum counts its own field as zero.
uint32_t HeaderCrc(const uint8_t* header, uint32_t headerBytes) {
  // The sum runs over a copy, so the caller's header keeps its stored checksum for ReadGptHeader
  // to compare. headerBytes must already be checked: it sets how much is read and must reach past
  // the checksum field.
  std::vector<uint8_t> copy(header, header + headerBytes);
  std::fill_n(copy.begin() + kHeaderCrcAt, 4, 0);
  return Crc32(copy.data(), copy.size());
}

std::size_t EntriesOffset(const GptHeader& header) { return static_cast<std::size_t>(header.entriesSector * kSectorBytes); }
std::size_t EntriesSize(const GptHeader& header) { return std::size_t{header.entryCount} * header.entryBytes; }

// The partition's name as far as it is printable ASCII, for a message.
std::string PrintableName(const uint8_t* entry) {
  std::string name;
  for (std::size_t i = 0; i < kNameUnits; ++i) {
    const uint16_t unit = GetLe16(entry + kNameAt + 2 * i);
    if (unit == 0) break;
    // Names are stored as 16-bit units, so one outside printable ASCII, such as 0x00E9, shows as a
    // single question mark.
    name += unit >= 0x20 && unit < 0x7F ? static_cast<char>(unit) : '?';
  }
  return name;
}

std::string Describe(std::size_t index, const uint8_t* entry, uint64_t first, uint64_t last) {
  const std::string name = PrintableName(entry);
  return "GPT partition " + std::to_string(index + 1) + (name.empty() ? "" : " \"" + name + "\"") + " (sectors " +
         std::to_string(first) + "-" + std::to_string(last) + ")";
}

// Moves or clears every entry in use; says which were cleared.
std::vector<std::string> MoveEntries(uint8_t* entries, const GptHeader& header, const ImageMove& move) {
  std::vector<std::string> lost;
  for (std::size_t i = 0; i < header.entryCount; ++i) {
    uint8_t* entry = entries + i * header.entryBytes;
    // An all-zero type GUID marks an unused entry, which must not be reported as lost.
    if (std::all_of(entry, entry + kTypeGuidBytes, [](uint8_t byte) { return byte == 0; })) continue;
    const uint64_t first = GetLe64(entry + kFirstLbaAt);
    const uint64_t last = GetLe64(entry + kLastLbaAt);
    // The last sector is inclusive: 64 to 99 is a count of 36. A reversed pair would wrap the
    // count, so it is treated as lost without asking MovedExtent.
    const std::optional<SectorExtent> moved =
        last < first ? std::nullopt : MovedExtent(SectorExtent{first, last - first + 1}, move);
    if (!moved) {
      // The text has to be made before the entry is cleared, since the name is read from it.
      lost.push_back(Describe(i, entry, first, last));
      std::fill_n(entry, header.entryBytes, 0);
      continue;
    }
    PutLe64(entry + kFirstLbaAt, moved->start);
    PutLe64(entry + kLastLbaAt, moved->End() - 1);
  }
  return lost;
}

// Both headers pass through here with their own and the other's sector swapped. The header's
// checksum is written last because it covers the four fields set before it.
void SealHeader(uint8_t* header, const GptHeader& fields, uint64_t my, uint64_t alternate, uint64_t entriesSector,
                uint32_t entriesCrc) {
  PutLe64(header + kMyLbaAt, my);
  PutLe64(header + kAlternateLbaAt, alternate);
  PutLe64(header + kEntriesLbaAt, entriesSector);
  PutLe32(header + kEntriesCrcAt, entriesCrc);
  PutLe32(header + kHeaderCrcAt, HeaderCrc(header, fields.headerBytes));
}

}  // namespace

bool HasGptSignature(std::span<const uint8_t> area) {
  // The size test asks for all of sector 1, so ReadGptHeader can read any header field without a
  // further check.
  return area.size() >= kHeaderAt + kSectorBytes && std::memcmp(area.data() + kHeaderAt, kSignature, 8) == 0;
}

std::optional<GptHeader> ReadGptHeader(std::span<const uint8_t> area) {
  if (!HasGptSignature(area)) return std::nullopt;
  const uint8_t* at = area.data() + kHeaderAt;
  GptHeader header;
  header.headerBytes = GetLe32(at + 12);
  header.entriesSector = GetLe64(at + kEntriesLbaAt);
  header.entryCount = GetLe32(at + kEntryCountAt);
  header.entryBytes = GetLe32(at + kEntryBytesAt);
  // This range must be settled before HeaderCrc copies that many bytes. The lower bound of 92 also
  // keeps the entries checksum, at bytes 88 to 91, under the header's own.
  if (header.headerBytes < kMinHeaderBytes || header.headerBytes > kSectorBytes) return std::nullopt;
  if (GetLe32(at + kHeaderCrcAt) != HeaderCrc(at, header.headerBytes) || GetLe64(at + kMyLbaAt) != 1)
    return std::nullopt;
  // A name ends at byte 56 + 36 * 2 = 128, so the smallest size accepted still keeps PrintableName
  // inside its entry.
  if (header.entryBytes < kMinEntryBytes || header.entryBytes > kMaxEntryBytes || header.entryBytes % 8 != 0)
    return std::nullopt;
  const uint64_t areaSectors = area.size() / kSectorBytes;
  // Bounding the start sector by the area first keeps the multiplication in EntriesOffset from
  // overflowing on the next line.
  if (header.entryCount == 0 || header.entriesSector < 2 || header.entriesSector >= areaSectors) return std::nullopt;
  if (EntriesOffset(header) + uint64_t{header.entryCount} * header.entryBytes > area.size()) return std::nullopt;
  if (GetLe32(at + kEntriesCrcAt) != Crc32(area.data() + EntriesOffset(header), EntriesSize(header)))
    return std::nullopt;
  return header;
}

uint64_t GptBackupBlocks(const GptHeader& header) {
  // Rounds up to whole blocks: 128 entries of 128 bytes fill 32 sectors, the header makes 33, and
  // (33 + 3) / 4 gives 9 blocks.
  return (header.EntrySectors() + 1 + kSectorsPerBlock - 1) / kSectorsPerBlock;
}

GptUpdate UpdateGpt(std::span<uint8_t> area, const GptHeader& header, const ImageMove& move) {
  GptUpdate update;
  uint8_t* entries = area.data() + EntriesOffset(header);
  update.lost = MoveEntries(entries, header, move);
  // Taken after the entries have moved, and used for both headers, as the two copies of the
  // entries are identical.
  const uint32_t entriesCrc = Crc32(entries, EntriesSize(header));

  // An image always ends past its system area; the floor only keeps hostile sizes harmless.
  const uint64_t backupHeader = std::max(move.newEnd, 2 * kSystemAreaSectors) - 1;
  // With a new end of 10000 and 32 entry sectors, the backup header is at 9999, its entries start
  // at 9967, and the last usable sector becomes 9966.
  const uint64_t backupEntries = backupHeader - header.EntrySectors();
  uint8_t* primary = area.data() + kHeaderAt;
  PutLe64(primary + kLastUsableAt, backupEntries - 1);
  SealHeader(primary, header, 1, backupHeader, header.entriesSector, entriesCrc);

  // The backup fills the image's last sectors: entries, then the header in the very last.
  update.backup.assign(static_cast<std::size_t>(GptBackupBlocks(header) * kSectorsPerBlock * kSectorBytes), 0);
  uint8_t* backupEnd = update.backup.data() + update.backup.size();
  uint8_t* backupHeaderAt = backupEnd - kSectorBytes;
  // The entries are placed back from the end, so any rounding sectors stay zero at the front: 3 of
  // them when 33 sectors sit in 9 blocks.
  std::memcpy(backupHeaderAt - header.EntrySectors() * kSectorBytes, entries, EntriesSize(header));
  // Copying the sealed primary brings along the new last usable sector and the fields that do not
  // differ; SealHeader then replaces those that do.
  std::memcpy(backupHeaderAt, primary, kSectorBytes);
  SealHeader(backupHeaderAt, header, backupHeader, 1, backupEntries, entriesCrc);
  return update;
}

}  // namespace voluminar
