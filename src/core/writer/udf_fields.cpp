/*
 * Encodes the small values that UDF descriptors embed, each at fixed offsets from a pointer the
 * caller supplies. Nothing checks the field's size, and apart from WriteDString the writers leave
 * unused bytes as they are, so they count on a zeroed buffer. Text passes through MakeDChars,
 * where NeedsUnicode chooses between 8-bit and 16-bit characters. Stamps come either from the
 * clock, through CurrentStampTime and MakeTimestamp, or from a directory record's date.
 */
#include "core/writer/udf_fields.h"

#include <chrono>
#include <cstring>
#include <string>

#include "core/model/both_endian.h"
#include "core/model/cindervale.h"
#include "core/model/rec_date.h"

namespace voluminar {
namespace {

struct Regid {
  uint8_t flags;
  const char* identifier;
  uint8_t suffix[8];
};

const Regid& RegidOf(UdfRegid regid) {
  static const Regid kImplementation{0, "*vellumix", {}};
  // The suffix starts with the revision, low byte first: 02 01 reads as 0x0102.
  static const Regid kLvInfo{0, "*UDF LV Info", {0x02, 0x01}};  // UDF 1.02
  // UDF 1.02, hard and soft write protected.
  static const Regid kDomain{0, "*OSTA UDF Compliant", {0x02, 0x01, 0x03}};
  static const Regid kPartitionContents{2, "+NSR02", {}};
  switch (regid) {
    case UdfRegid::LvInfo: return kLvInfo;
    case UdfRegid::Domain: return kDomain;
    case UdfRegid::PartitionContents: return kPartitionContents;
    case UdfRegid::Implementation: break;
  }
  return kImplementation;
}

}  // namespace

bool NeedsUnicode(const TextCodec& codec, std::string_view text) {
  const std::u16string units = codec.ToUtf16(text);
  // In UTF-8 an "é" is two bytes but one unit, so the counts differ.
  if (units.size() != text.size()) return true;
  // Equal counts are not enough: in a code page where byte 0x80 is the euro sign, its unit is
  // 0x20AC.
  for (std::size_t i = 0; i < units.size(); ++i)
    if (units[i] != static_cast<uint8_t>(text[i])) return true;
  return false;
}

TDynaByteArray MakeDChars(const TextCodec& codec, std::string_view text, std::size_t maxBytes) {
  // Without room for the ID and one character nothing is recorded; this also keeps room from
  // wrapping when maxBytes is 0.
  if (text.empty() || maxBytes < 2) return {};
  const std::size_t room = maxBytes - 1;  // after the compression ID
  const std::string_view leading = text.substr(0, codec.CutUnits(text, room));
  // Only the part that fits is tested, so a wide character beyond the cut does not force 16-bit
  // characters.
  if (!NeedsUnicode(codec, leading)) {
    TDynaByteArray chars{kCompression8};
    chars.insert(chars.end(), leading.begin(), leading.end());
    return chars;
  }
  // Cut again from the whole text, as a unit takes two bytes: 255 bytes leave room for 254, or 127
  // units.
  const std::string wide = Utf16ToBigEndian(codec.ToUtf16(text, room / 2));
  TDynaByteArray chars{kCompression16};
  chars.insert(chars.end(), wide.begin(), wide.end());
  return chars;
}

void WriteDString(const TextCodec& codec, uint8_t* field, std::size_t size, std::string_view text) {
  std::memset(field, 0, size);
  // The last byte is kept for the count, so a 32-byte field holds the ID and up to 30 8-bit
  // characters.
  TDynaByteArray chars = MakeDChars(codec, text, size - 1);
  // An empty text is recorded as the compression ID alone, with a count of 1.
  if (chars.empty()) chars.push_back(kCompression8);
  std::memcpy(field, chars.data(), chars.size());
  field[size - 1] = static_cast<uint8_t>(chars.size());
}

void PutCharspec(uint8_t* field) {
  field[0] = 0;  // CS0
  static constexpr char kOsta[] = "OSTA Compressed Unicode";
  std::memcpy(field + 1, kOsta, sizeof kOsta - 1);
}

void PutRegid(uint8_t* field, UdfRegid regid) {
  const Regid& id = RegidOf(regid);
  field[0] = id.flags;
  // The identifier has 23 bytes before the suffix at 24; the longest one here takes 19.
  std::memcpy(field + 1, id.identifier, std::strlen(id.identifier));
  std::memcpy(field + 24, id.suffix, sizeof id.suffix);
}

UdfStampTime CurrentStampTime() {
  UdfStampTime time;
  if (ClockIsPinned()) {
    const std::time_t seconds = Now();
    time.local = ToStampZone(seconds);
    time.offsetMinutes = StampZoneOffsetMinutes(seconds);
    return time;
  }
  // The clock is read once, so seconds and milliseconds belong to the same instant.
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
  time.local = ToLocal(seconds);
  time.milliseconds = static_cast<int>(sinceEpoch.count() % 1000);
  time.offsetMinutes = LocalOffsetMinutes(seconds);
  return time;
}

// A negative offset keeps its low 12 bits: -60 minutes is 0xFC4, and with the type 0x1FC4.
void MakeTimestamp(uint8_t* stamp, const UdfStampTime& time) {
  // Type 1 (local time) and the offset as a 12-bit two's-complement number.
  PutLe16(stamp, static_cast<uint16_t>(0x1000 | (static_cast<unsigned>(time.offsetMinutes) & 0x0FFF)));
  PutLe16(stamp + 2, static_cast<uint16_t>(time.local.year));
  stamp[4] = static_cast<uint8_t>(time.local.month);
  stamp[5] = static_cast<uint8_t>(time.local.day);
  stamp[6] = static_cast<uint8_t>(time.local.hour);
  stamp[7] = static_cast<uint8_t>(time.local.minute);
  stamp[8] = static_cast<uint8_t>(time.local.second);
  // Hundredths of a second, then the rest in units of 100 microseconds: 567 ms gives 56 and 70.
  stamp[9] = static_cast<uint8_t>(time.milliseconds / 10);
  stamp[10] = static_cast<uint8_t>(time.milliseconds % 10 * 10);
  stamp[11] = 0;
}

void RecDateToTimestamp(const uint8_t recDate[7], uint8_t* stamp) {
  // The same instant as the record: its fields with its offset as RecDateToTime reads it.
  const int minutes = RecDateOffsetQuarters(recDate[6]) * 15;
  PutLe16(stamp, static_cast<uint16_t>(0x1000 | (minutes & 0x0FFF)));
  // The record counts years from 1900, so 124 becomes 2024.
  PutLe16(stamp + 2, static_cast<uint16_t>(recDate[0] + 1900));
  std::memcpy(stamp + 4, recDate + 1, 5);  // month, day, hour, minute, second
  // A directory record has no fractions of a second.
  std::memset(stamp + 9, 0, 3);
}

void PutExtentAd(uint8_t* field, uint32_t length, uint32_t location) {
  PutLe32(field, length);
  PutLe32(field + 4, location);
}

// The top two bits of length are the extent's type; lengths below 1 GiB leave them 0, meaning
// recorded and allocated.
void PutShortAd(uint8_t* field, uint32_t length, uint32_t position) { PutExtentAd(field, length, position); }

void PutLongAd(uint8_t* field, uint32_t length, uint32_t block) {
  PutLe32(field, length);
  PutLe32(field + 4, block);
  PutLe16(field + 8, 0);  // partition reference
}

}  // namespace voluminar
