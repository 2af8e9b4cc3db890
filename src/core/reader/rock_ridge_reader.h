#pragma once
// Reading the POSIX entries an ISO 9660 directory record carries in its system use area.
// Pure functions over bytes: the caller supplies continuation areas through a callback, and
// every length, offset and chain of areas is bounded here.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "core/model/dir_rec.h"
#include "core/model/rock_ridge.h"

namespace voluminar {

// Bounds on what one record's entries may pull in through continuation areas.
constexpr std::size_t kMaxContinuationAreas = 64;
constexpr std::size_t kMaxSystemUseBytes = 64u << 10;
constexpr std::size_t kMaxSymlinkTargetBytes = 4095;
constexpr std::size_t kMaxNameBytes = 255;

// The bytes of a continuation area (its block, byte offset in the block and length); fewer
// or none when the image does not hold them.
using ContinuationReader = std::function<std::vector<uint8_t>(uint64_t block, uint32_t offset, uint32_t length)>;

// What the entries of one record said.
struct RockRidgeEntries {
  TRockRidge fields;
  bool hasPosixEntry = false;  // any of NM, PX, TF, SL, PN, CL, PL, RE, RR
  bool hasName = false;        // an NM with a name of its own (not "." or "..")
  bool hasMode = false;        // PX
  bool hasSuspIndicator = false;  // SP (meaningful in the root's "." record only)
  uint8_t skipBytes = 0;          // SP's count of bytes to skip in every other area
  bool rripExtension = false;     // ER naming the POSIX extension
  std::optional<uint32_t> childLink;   // CL: where the relocated folder really is
  std::optional<uint32_t> parentLink;  // PL: the real parent of a relocated folder
  bool relocated = false;              // RE: this record is the relocated folder's stand-in
  std::optional<TZisofs> zisofs;       // ZF or Z2: the file's data is zisofs-compressed
  bool damaged = false;  // an entry was cut short, or a continuation chain was bounded
};

// Where a record's system use area starts, counted from its length byte: after the 33 fixed
// bytes, the identifier, and the pad byte that follows an even-length identifier.
inline std::size_t SystemUseStart(std::size_t identifierLength) {
  return 33 + identifierLength + (identifierLength % 2 == 0 ? 1 : 0);
}

// Reads the entries of one system use area and the continuation areas it leads to. skip is
// the SP count of leading bytes to pass over (0 in the root's "." record).
RockRidgeEntries ReadSystemUse(std::span<const uint8_t> area, uint8_t skip, const ContinuationReader& more);

// Seconds since 1970 of a 7-byte directory record date (years since 1900, month, day, hour,
// minute, second, offset from GMT in quarter hours); nullopt when it names no date.
std::optional<RockRidgeTime> ShortFormTime(const uint8_t* bytes);
// The same for a 17-byte descriptor date ("YYYYMMDDHHMMSScc" and the offset byte).
std::optional<RockRidgeTime> LongFormTime(const uint8_t* bytes);

}  // namespace voluminar
