/*
 * Converts text between UTF-8 and UTF-16 and measures or cuts it in either one's units. The UTF-8
 * loops step through text with DecodeUtf8, which gives a code point or a marked stray byte and a
 * length of at least 1, so they end on any input. UnitsOf and AppendUnits must agree on the units
 * a result takes, because ToUtf16 checks its limit with the first before it writes with the
 * second. TextCodec itself holds no state.
 */
#include "core/platform/text_codec.h"

#include <algorithm>
#include <cstdio>

namespace voluminar {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
// Marks a byte that starts no character; the byte is in the low eight bits.
constexpr char32_t kStrayByte = 0x80000000u;
constexpr std::size_t kStandInUnits = 3;  // "%XX"

// UTF-8 by hand: it runs for every name of every save. Overlong forms, surrogates and
// anything past U+10FFFF are not characters; their first byte is a stray byte.
char32_t DecodeUtf8(std::string_view text, std::size_t pos, std::size_t& length) {
  // Where char is signed, bytes from 0x80 up would be negative and miss the range tests below;
  // hence the cast.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  // Stays 1 on every stray return, so the caller resumes at the very next byte: E2 82 41 gives the
  // strays E2 and 82, then 'A'.
  length = 1;
  if (lead < 0x80) return lead;
  std::size_t need;
  char32_t cp;
  // C0 and C1 could only start overlong two-byte forms, and F5 and up would pass U+10FFFF, so no
  // range takes them. That is why the overlong test below can leave out need == 1.
  if (lead >= 0xC2 && lead <= 0xDF) { need = 1; cp = lead & 0x1Fu; }
  else if (lead >= 0xE0 && lead <= 0xEF) { need = 2; cp = lead & 0x0Fu; }
  else if (lead >= 0xF0 && lead <= 0xF4) { need = 3; cp = lead & 0x07u; }
  else return kStrayByte | lead;
  for (std::size_t i = 1; i <= need; ++i) {
    if (pos + i >= text.size() || (byte(pos + i) & 0xC0u) != 0x80u) return kStrayByte | lead;
    cp = (cp << 6) | (byte(pos + i) & 0x3Fu);
  }
  // These pass the lead and continuation tests and are caught only here: E0 80 80 decodes to 0, ED
  // A0 80 to the surrogate 0xD800, F4 90 80 80 to 0x110000.
  const bool overlong = (need == 2 && cp < 0x800) || (need == 3 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kStrayByte | lead;
  length = need + 1;
  return cp;
}

bool IsStray(char32_t decoded) { return (decoded & kStrayByte) != 0; }

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string StandIn(char32_t stray) {
  char text[4];
  std::snprintf(text, sizeof text, "%%%02X", static_cast<unsigned>(stray & 0xFF));
  return text;
}

std::size_t UnitsOf(char32_t decoded) {
  if (IsStray(decoded)) return kStandInUnits;
  return decoded > 0xFFFF ? 2 : 1;
}

void AppendUnits(std::u16string& units, char32_t decoded) {
  if (IsStray(decoded)) {
    for (char c : StandIn(decoded)) units += static_cast<char16_t>(c);
  } else if (decoded > 0xFFFF) {
    // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower ten,
    // 0x200, give 0xDE00.
    units += static_cast<char16_t>(0xD800 + ((decoded - 0x10000) >> 10));
    units += static_cast<char16_t>(0xDC00 + ((decoded - 0x10000) & 0x3FF));
  } else {
    units += static_cast<char16_t>(decoded);
  }
}

}  // namespace

std::u16string TextCodec::ToUtf16(std::string_view text, std::size_t maxUnits) const {
  std::u16string units;
  units.reserve(std::min(text.size(), maxUnits));
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t length = 1;
    const char32_t decoded = DecodeUtf8(text, pos, length);
    // Tested before anything is appended, so a pair or a "%XX" goes in whole or not at all.
    if (units.size() + UnitsOf(decoded) > maxUnits) break;
    AppendUnits(units, decoded);
    pos += length;
  }
  return units;
}

std::string TextCodec::FromUtf16(std::u16string_view units) const {
  std::string text;
  text.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t cp = units[i];
    // A high surrogate counts only with a low one right after it; the i + 1 test comes first so
    // that a high surrogate at the end reads nothing beyond the view.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    AppendUtf8(text, cp);
  }
  return text;
}

std::size_t TextCodec::Utf16Length(std::string_view text) const {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t length = 1;
    count += UnitsOf(DecodeUtf8(text, pos, length));
    pos += length;
  }
  return count;
}

std::size_t TextCodec::CutBytes(std::string_view text, std::size_t maxBytes) const {
  if (text.size() <= maxBytes) return text.size();
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t length = 1;
    DecodeUtf8(text, pos, length);
    if (pos + length > maxBytes) break;
    pos += length;
  }
  return pos;
}

std::size_t TextCodec::CutUnits(std::string_view text, std::size_t maxUnits) const {
  std::size_t pos = 0;
  for (std::size_t units = 0; pos < text.size();) {
    std::size_t length = 1;
    units += UnitsOf(DecodeUtf8(text, pos, length));
    // pos still stands before the character that went over the limit, so that one is left out.
    if (units > maxUnits) break;
    pos += length;
  }
  return pos;
}

bool IsUtf8Text(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    std::size_t length = 1;
    if (IsStray(DecodeUtf8(text, pos, length))) return false;
    pos += length;
  }
  return true;
}

std::string WithStandIns(std::string_view text) {
  if (IsUtf8Text(text)) return std::string(text);
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t length = 1;
    const char32_t decoded = DecodeUtf8(text, pos, length);
    if (IsStray(decoded)) out += StandIn(decoded);
    else out.append(text.substr(pos, length));
    pos += length;
  }
  return out;
}

std::string Utf16ToBigEndian(std::u16string_view units) {
  std::string bytes(units.size() * 2, '\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    bytes[2 * i] = static_cast<char>(units[i] >> 8);
    bytes[2 * i + 1] = static_cast<char>(units[i] & 0xFF);
  }
  return bytes;
}

std::u16string BigEndianToUtf16(std::string_view bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) << 8 |
                                     static_cast<unsigned char>(bytes[2 * i + 1]));
  return units;
}

// The length never changes and bytes of multi-byte characters stay as they are, so an offset in
// the result is the same offset in text.
std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return out;
}

}  // namespace voluminar
