#pragma once
// The small field formats UDF descriptors are made of: d-strings and d-characters,
// character set specs, entity identifiers, timestamps and extent descriptors.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/model/dir_rec.h"
#include "core/platform/clock.h"
#include "core/platform/text_codec.h"

namespace voluminar {

// A file identifier is counted by one byte.
constexpr std::size_t kMaxFileIdentifierBytes = 255;
constexpr uint8_t kCompression8 = 8;
constexpr uint8_t kCompression16 = 16;

// True when the text cannot be recorded byte for byte with 8-bit characters: some character
// takes more than one byte, or a byte does not stand for the character of that code.
bool NeedsUnicode(const TextCodec& codec, std::string_view text);
// Compression ID and characters, at most maxBytes of them in all: 8-bit characters when the
// leading characters that fit allow it, else UTF-16 big-endian. Cut between characters; an
// empty text gives no bytes.
TDynaByteArray MakeDChars(const TextCodec& codec, std::string_view text,
                          std::size_t maxBytes = kMaxFileIdentifierBytes);
// A d-string filling the whole field of size bytes; the last byte counts the bytes used.
void WriteDString(const TextCodec& codec, uint8_t* field, std::size_t size, std::string_view text);

// 64 bytes: "OSTA Compressed Unicode".
void PutCharspec(uint8_t* field);

enum class UdfRegid { Implementation, LvInfo, Domain, PartitionContents };
// 32 bytes: flags, identifier and suffix.
void PutRegid(uint8_t* field, UdfRegid regid);

// A moment as descriptor stamps record it: local time with its offset from UTC.
struct UdfStampTime {
  CalendarTime local;
  int milliseconds = 0;
  int offsetMinutes = 0;
};
UdfStampTime CurrentStampTime();
// 12 bytes of local time, type 1.
void MakeTimestamp(uint8_t* stamp, const UdfStampTime& time);
// 12 bytes of local time, type 1, from a directory record's date and its offset.
void RecDateToTimestamp(const uint8_t recDate[7], uint8_t* stamp);

// extent_ad (8 bytes), short_ad (8 bytes) and long_ad (16 bytes; partition 0, the
// implementation use left to the caller).
void PutExtentAd(uint8_t* field, uint32_t length, uint32_t location);
void PutShortAd(uint8_t* field, uint32_t length, uint32_t position);
void PutLongAd(uint8_t* field, uint32_t length, uint32_t block);

}  // namespace voluminar
