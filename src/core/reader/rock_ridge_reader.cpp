// The entries of a system use area, read as the outside input they are.

#include "core/reader/rock_ridge_reader.h"

#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "core/model/rec_date.h"

namespace voluminar {
namespace {

constexpr std::size_t kEntryHeader = 4;  // signature, length, version

// The little-endian half of a both-endian 32-bit field.
uint32_t Le32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

// offsetByte is read as a directory record's is, so both dates of a record name one instant.
std::optional<RockRidgeTime> TimeOf(int64_t year, int month, int day, int hour, int minute, int second,
                                    uint8_t offsetByte, uint32_t nanoseconds) {
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  const int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  const int64_t local = days * 86400 + hour * 3600 + minute * 60 + second;
  return RockRidgeTime{local - int64_t{RecDateOffsetQuarters(offsetByte)} * 15 * 60, nanoseconds};
}

bool IsRripIdentifier(std::string_view id) {
  return id == "RRIP_1991A" || id == "IEEE_P1282" || id == "IEEE_1282";
}

// A symbolic link's target, built from SL components as they come, over several SL entries,
// as the Linux kernel and libarchive join them: a "/" between components unless one goes on in
// the next or is a ROOT, which is a "/" of its own wherever it stands. So ".///file" (CURRENT,
// ROOT, ROOT, "file") and "/tmp/" (ROOT, "tmp", an empty one) come back byte for byte.
class SymlinkTarget {
 public:
  void Add(std::span<const uint8_t> components, bool& damaged) {
    constexpr uint8_t kContinues = 0x01, kCurrent = 0x02, kParent = 0x04, kRoot = 0x08;
    std::size_t p = 0;
    while (p + 2 <= components.size()) {
      const uint8_t flags = components[p];
      const std::size_t length = components[p + 1];
      if (p + 2 + length > components.size()) {
        damaged = true;
        return;
      }
      const std::string_view content(reinterpret_cast<const char*>(components.data() + p + 2), length);
      p += 2 + length;
      seen_ = true;
      if (tooLong_) continue;
      if (separatorDue_) text_ += '/';
      if (flags & kRoot) {
        text_ += '/';
        separatorDue_ = false;
      } else {
        text_ += (flags & kCurrent) ? std::string_view(".") : (flags & kParent) ? std::string_view("..") : content;
        separatorDue_ = (flags & kContinues) == 0;
      }
      if (text_.size() > kMaxSymlinkTargetBytes) {
        tooLong_ = true;
        text_.clear();
      }
    }
    if (p != components.size()) damaged = true;
  }

  std::string Text(bool& damaged) const {
    if (tooLong_) damaged = true;
    return text_;
  }

  bool Empty() const { return !seen_; }

 private:
  std::string text_;
  bool separatorDue_ = false;
  bool seen_ = false;
  bool tooLong_ = false;
};

// The walk over one record's entries and the continuation areas they name.
class EntryWalk {
 public:
  explicit EntryWalk(RockRidgeEntries& out) : out_(out) {}

  // Reads one area; returns the continuation it named, if any.
  std::optional<std::pair<uint64_t, uint32_t>> Area(std::span<const uint8_t> area) {
    std::optional<std::pair<uint64_t, uint32_t>> next;
    std::size_t p = 0;
    while (p + kEntryHeader <= area.size()) {
      const uint8_t* entry = area.data() + p;
      const std::size_t length = entry[2];
      if (entry[0] == 0 && entry[1] == 0) break;  // padding to the record's end
      if (length < kEntryHeader || p + length > area.size()) {
        out_.damaged = true;
        break;
      }
      p += length;
      const std::string_view signature(reinterpret_cast<const char*>(entry), 2);
      if (signature == "ST") break;
      if (signature == "CE" && length >= 28) {
        next = std::pair<uint64_t, uint32_t>{uint64_t{Le32(entry + 4)} * 2048 + Le32(entry + 12), Le32(entry + 20)};
        continue;
      }
      Entry(signature, std::span<const uint8_t>(entry, length));
    }
    return next;
  }

  void Finish() {
    if (!link_.Empty()) out_.fields.SymlinkTarget = link_.Text(out_.damaged);
    if (!name_.empty() && name_.size() <= kMaxNameBytes) {
      out_.fields.Name = name_;
      out_.hasName = true;
    } else if (name_.size() > kMaxNameBytes) {
      out_.damaged = true;
    }
  }

 private:
  void Entry(std::string_view signature, std::span<const uint8_t> entry) {
    const uint8_t* e = entry.data();
    const std::size_t length = entry.size();
    TRockRidge& f = out_.fields;
    if (signature == "SP") {
      if (length >= 7 && e[4] == 0xBE && e[5] == 0xEF) {
        out_.hasSuspIndicator = true;
        out_.skipBytes = e[6];
      }
    } else if (signature == "ER") {
      if (length < 8 || std::size_t{8} + e[4] > length) {
        out_.damaged = true;
        return;
      }
      if (IsRripIdentifier(std::string_view(reinterpret_cast<const char*>(e + 8), e[4]))) out_.rripExtension = true;
    } else if (signature == "NM") {
      out_.hasPosixEntry = true;
      if (length < 5) return;
      // "." and ".." carry no name of their own.
      if (e[4] & 0x06) return;
      if (name_.size() <= kMaxNameBytes) name_.append(reinterpret_cast<const char*>(e + 5), length - 5);
    } else if (signature == "PX") {
      out_.hasPosixEntry = true;
      if (length < 36) {
        out_.damaged = true;
        return;
      }
      out_.hasMode = true;
      f.Mode = Le32(e + 4);
      f.Links = Le32(e + 12);
      f.Uid = Le32(e + 20);
      f.Gid = Le32(e + 28);
      f.Inode = length >= 44 ? Le32(e + 36) : 0;
    } else if (signature == "TF") {
      out_.hasPosixEntry = true;
      Times(entry);
    } else if (signature == "SL") {
      out_.hasPosixEntry = true;
      if (length < 5) {
        out_.damaged = true;
        return;
      }
      link_.Add(entry.subspan(5), out_.damaged);
    } else if (signature == "PN") {
      out_.hasPosixEntry = true;
      if (length < 20) {
        out_.damaged = true;
        return;
      }
      f.HasDevice = true;
      f.Device = uint64_t{Le32(e + 4)} << 32 | Le32(e + 12);
    } else if (signature == "CL" || signature == "PL") {
      out_.hasPosixEntry = true;
      if (length < 12) {
        out_.damaged = true;
        return;
      }
      (signature == "CL" ? out_.childLink : out_.parentLink) = Le32(e + 4);
    } else if (signature == "RE") {
      out_.hasPosixEntry = true;
      out_.relocated = true;
    } else if (signature == "ZF" || signature == "Z2") {
      Zisofs(entry);
    } else if (signature == "RR") {
      out_.hasPosixEntry = true;  // the older flags of which entries follow: the entries say it
    }
    // PD (padding) and entries of other extensions are passed over.
  }

  // Version 1 of ZF keeps a 32-bit size in both byte orders; version 2 (and Z2) a 64-bit
  // little-endian one. Other versions are not zisofs as we know it: left alone.
  void Zisofs(std::span<const uint8_t> entry) {
    const uint8_t* e = entry.data();
    if (entry.size() < 16) {
      out_.damaged = true;
      return;
    }
    const bool version2 = e[3] == 2 || (e[0] == 'Z' && e[1] == '2' && e[3] == 1);
    if (!version2 && e[3] != 1) return;
    TZisofs zisofs;
    zisofs.Algorithm[0] = static_cast<char>(e[4]);
    zisofs.Algorithm[1] = static_cast<char>(e[5]);
    zisofs.Version2 = version2;
    zisofs.HeaderWords = e[6];
    zisofs.BlockLog2 = e[7];
    zisofs.Size = version2 ? uint64_t{Le32(e + 12)} << 32 | Le32(e + 8) : Le32(e + 8);
    out_.zisofs = zisofs;
  }

  void Times(std::span<const uint8_t> entry) {
    if (entry.size() < 5) {
      out_.damaged = true;
      return;
    }
    const uint8_t flags = entry[4];
    const std::size_t width = flags & 0x80 ? 17 : 7;
    std::size_t p = 5;
    TRockRidge& f = out_.fields;
    // Creation, modify, access, attributes, backup, expiration, effective: those flagged are
    // recorded in that order.
    for (int bit = 0; bit < 7; ++bit) {
      if (!(flags & (1u << bit))) continue;
      if (p + width > entry.size()) {
        out_.damaged = true;
        return;
      }
      const std::optional<RockRidgeTime> time = width == 17 ? LongFormTime(entry.data() + p) : ShortFormTime(entry.data() + p);
      p += width;
      if (!time) continue;
      if (bit == 1) f.Modified = *time, f.HasModified = true;
      if (bit == 2) f.Accessed = *time, f.HasAccessed = true;
      if (bit == 3) f.Attributes = *time, f.HasAttributes = true;
    }
  }

  RockRidgeEntries& out_;
  std::string name_;
  SymlinkTarget link_;
};

}  // namespace

std::optional<RockRidgeTime> ShortFormTime(const uint8_t* b) {
  if (b[0] == 0 && b[1] == 0 && b[2] == 0) return std::nullopt;
  return TimeOf(1900 + int64_t{b[0]}, b[1], b[2], b[3], b[4], b[5], b[6], 0);
}

std::optional<RockRidgeTime> LongFormTime(const uint8_t* b) {
  int digits[16];
  for (int i = 0; i < 16; ++i) {
    if (b[i] < '0' || b[i] > '9') return std::nullopt;
    digits[i] = b[i] - '0';
  }
  const auto number = [&](int from, int count) {
    int value = 0;
    for (int i = from; i < from + count; ++i) value = value * 10 + digits[i];
    return value;
  };
  const int year = number(0, 4);
  if (year == 0) return std::nullopt;  // "not specified"
  return TimeOf(year, number(4, 2), number(6, 2), number(8, 2), number(10, 2), number(12, 2), b[16],
                static_cast<uint32_t>(number(14, 2)) * 10'000'000u);
}

RockRidgeEntries ReadSystemUse(std::span<const uint8_t> area, uint8_t skip, const ContinuationReader& more) {
  RockRidgeEntries out;
  EntryWalk walk(out);
  std::optional<std::pair<uint64_t, uint32_t>> next = walk.Area(area.subspan(std::min<std::size_t>(skip, area.size())));
  // A chain of areas ends at its limit of areas or bytes, and at an area met before.
  std::set<uint64_t> seen;
  std::size_t total = area.size();
  while (next) {
    const auto [where, length] = *next;
    if (!more || !seen.insert(where).second || seen.size() > kMaxContinuationAreas || length > kMaxSystemUseBytes - std::min(total, kMaxSystemUseBytes)) {
      out.damaged = true;
      break;
    }
    total += length;
    const std::vector<uint8_t> bytes = more(where / 2048, static_cast<uint32_t>(where % 2048), length);
    if (bytes.size() < length) out.damaged = true;
    next = walk.Area(bytes);
  }
  walk.Finish();
  return out;
}

}  // namespace voluminar
