#pragma once
// Conversion between the locale's text (the bytes names and descriptors hold) and UCS-2.
// A character that has no UCS-2 form (outside the BMP) or no form in the locale's character
// set becomes '?', the way the system's default character stands in for it; invalid input
// bytes become '?' too. Nothing is ever split or dropped silently.

#include <iconv.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace voluminar {

// The character set of the current locale. The plain "C"/"POSIX" locale reports ASCII,
// which cannot hold the names Linux file systems carry; UTF-8 is taken then.
std::string LocaleCharset();

class TextCodec {
 public:
  explicit TextCodec(const std::string& charset = LocaleCharset());
  ~TextCodec();
  TextCodec(const TextCodec&) = delete;
  TextCodec& operator=(const TextCodec&) = delete;

  const std::string& Charset() const { return charset_; }

  // Locale text to UCS-2 code units, at most maxUnits of them (cut between characters).
  std::u16string ToUcs2(std::string_view text, std::size_t maxUnits = std::u16string::npos) const;
  // UCS-2 code units to locale text.
  std::string FromUcs2(std::u16string_view units) const;

  // Number of UCS-2 units the text becomes.
  std::size_t Ucs2Length(std::string_view text) const;
  // Length in bytes of the longest prefix of text that has at most maxBytes bytes and
  // does not end inside a character.
  std::size_t CutBytes(std::string_view text, std::size_t maxBytes) const;
  // Length in bytes of the longest prefix of text that becomes at most maxUnits UCS-2 units.
  std::size_t CutUnits(std::string_view text, std::size_t maxUnits) const;

 private:
  // Decodes one character at text[pos]: its code point (or '?' for bad bytes) and byte length.
  char32_t Decode(std::string_view text, std::size_t pos, std::size_t& length) const;
  std::string EncodeOne(char32_t cp) const;

  std::string charset_;
  bool utf8_;
  bool singleByte_ = false;
  // iconv keeps shift state between calls; every conversion starts by resetting it.
  mutable iconv_t toUtf32_ = reinterpret_cast<iconv_t>(-1);
  mutable iconv_t fromUtf32_ = reinterpret_cast<iconv_t>(-1);
};

// UCS-2 units to big-endian bytes and back (odd trailing byte ignored).
std::string Ucs2ToBigEndian(std::u16string_view units);
std::u16string BigEndianToUcs2(std::string_view bytes);

// Upper-cases a-z only, as ISO names and sort keys ask.
std::string AsciiUpper(std::string_view text);

}  // namespace voluminar
