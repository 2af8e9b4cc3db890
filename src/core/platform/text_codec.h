#pragma once
// Names and volume texts between their bytes and UTF-16. Local file names are UTF-8 whatever
// the locale says (a service or a bare X server often runs with none); a character outside the
// BMP becomes a surrogate pair, never a stand-in. Bytes that are not UTF-8 get a visible,
// reversible stand-in, "%XX" for each, so two such names never become one; the bytes
// themselves are kept where a name is bytes (Rock Ridge, local paths).

#include <cstddef>
#include <string>
#include <string_view>

namespace voluminar {

class TextCodec {
 public:
  // UTF-8 text to UTF-16 code units, at most maxUnits of them (cut between characters, so
  // never inside a surrogate pair or a stand-in).
  std::u16string ToUtf16(std::string_view text, std::size_t maxUnits = std::u16string::npos) const;
  // UTF-16 code units to UTF-8; a lone surrogate becomes U+FFFD.
  std::string FromUtf16(std::u16string_view units) const;

  // Number of UTF-16 units the text becomes.
  std::size_t Utf16Length(std::string_view text) const;
  // Length in bytes of the longest prefix of text that has at most maxBytes bytes and
  // does not end inside a character.
  std::size_t CutBytes(std::string_view text, std::size_t maxBytes) const;
  // Length in bytes of the longest prefix of text that becomes at most maxUnits UTF-16 units.
  std::size_t CutUnits(std::string_view text, std::size_t maxUnits) const;
};

// True when every byte of text belongs to a well-formed UTF-8 character.
bool IsUtf8Text(std::string_view text);
// The text as UTF-8, each byte that is not part of a character as "%XX".
std::string WithStandIns(std::string_view text);

// UTF-16 units to big-endian bytes and back (odd trailing byte ignored).
std::string Utf16ToBigEndian(std::u16string_view units);
std::u16string BigEndianToUtf16(std::string_view bytes);

// Upper-cases a-z only, as ISO names and sort keys ask.
std::string AsciiUpper(std::string_view text);

}  // namespace voluminar
