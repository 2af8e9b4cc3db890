#include "core/platform/text_codec.h"

#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace voluminar {
namespace {

constexpr char32_t kReplacement = U'?';
const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

std::string Upper(std::string s) {
  for (char& c : s) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return s;
}

bool IsUtf8Name(const std::string& charset) {
  const std::string up = Upper(charset);
  return up == "UTF-8" || up == "UTF8";
}

// UTF-8 by hand: it is the common case and runs for every name of every save.
char32_t DecodeUtf8(std::string_view text, std::size_t pos, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  length = 1;
  if (lead < 0x80) return lead;
  std::size_t need;
  char32_t cp;
  if (lead >= 0xC2 && lead <= 0xDF) { need = 1; cp = lead & 0x1Fu; }
  else if (lead >= 0xE0 && lead <= 0xEF) { need = 2; cp = lead & 0x0Fu; }
  else if (lead >= 0xF0 && lead <= 0xF4) { need = 3; cp = lead & 0x07u; }
  else return kReplacement;
  for (std::size_t i = 1; i <= need; ++i) {
    if (pos + i >= text.size() || (byte(pos + i) & 0xC0u) != 0x80u) return kReplacement;
    cp = (cp << 6) | (byte(pos + i) & 0x3Fu);
  }
  // Overlong forms and surrogates are not characters.
  const bool overlong = (need == 2 && cp < 0x800) || (need == 3 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  length = need + 1;
  return cp;
}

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

// The UCS-2 unit a code point becomes.
char16_t ToUnit(char32_t cp) {
  return cp > 0xFFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? static_cast<char16_t>(kReplacement)
                                                       : static_cast<char16_t>(cp);
}

}  // namespace

std::string LocaleCharset() {
  const char* codeset = nl_langinfo(CODESET);
  std::string name = codeset ? codeset : "";
  const std::string up = Upper(name);
  if (name.empty() || up == "ANSI_X3.4-1968" || up == "ASCII" || up == "US-ASCII") return "UTF-8";
  return name;
}

TextCodec::TextCodec(const std::string& charset) : charset_(charset), utf8_(IsUtf8Name(charset)) {
  if (utf8_) return;
  toUtf32_ = iconv_open("UTF-32LE", charset_.c_str());
  fromUtf32_ = iconv_open(charset_.c_str(), "UTF-32LE");
  if (toUtf32_ == kNoIconv || fromUtf32_ == kNoIconv) {
    if (toUtf32_ != kNoIconv) iconv_close(toUtf32_);
    if (fromUtf32_ != kNoIconv) iconv_close(fromUtf32_);
    throw std::system_error(errno, std::generic_category(), "iconv_open " + charset_);
  }
  // A charset is single-byte when no byte value starts a longer sequence.
  singleByte_ = true;
  for (int b = 0x80; b < 0x100 && singleByte_; ++b) {
    iconv(toUtf32_, nullptr, nullptr, nullptr, nullptr);
    char c = static_cast<char>(b);
    char* in = &c;
    std::size_t inLeft = 1;
    char buffer[4];
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    const bool converted = iconv(toUtf32_, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1);
    singleByte_ = converted || errno == EILSEQ;
  }
}

TextCodec::~TextCodec() {
  if (toUtf32_ != kNoIconv) iconv_close(toUtf32_);
  if (fromUtf32_ != kNoIconv) iconv_close(fromUtf32_);
}

char32_t TextCodec::Decode(std::string_view text, std::size_t pos, std::size_t& length) const {
  if (utf8_) return DecodeUtf8(text, pos, length);
  iconv(toUtf32_, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(text.data() + pos);
  std::size_t inLeft = text.size() - pos;
  unsigned char buffer[4] = {};
  char* out = reinterpret_cast<char*>(buffer);
  std::size_t outLeft = sizeof buffer;
  iconv(toUtf32_, &in, &inLeft, &out, &outLeft);
  length = static_cast<std::size_t>(in - (text.data() + pos));
  if (outLeft != 0 || length == 0) {
    length = 1;
    return kReplacement;
  }
  return static_cast<char32_t>(buffer[0] | buffer[1] << 8 | buffer[2] << 16 | buffer[3] << 24);
}

std::string TextCodec::EncodeOne(char32_t cp) const {
  std::string out;
  if (utf8_) {
    AppendUtf8(out, cp);
    return out;
  }
  iconv(fromUtf32_, nullptr, nullptr, nullptr, nullptr);
  unsigned char source[4] = {static_cast<unsigned char>(cp), static_cast<unsigned char>(cp >> 8),
                             static_cast<unsigned char>(cp >> 16), static_cast<unsigned char>(cp >> 24)};
  char* in = reinterpret_cast<char*>(source);
  std::size_t inLeft = sizeof source;
  char buffer[16];
  char* outp = buffer;
  std::size_t outLeft = sizeof buffer;
  if (iconv(fromUtf32_, &in, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1)) return "?";
  iconv(fromUtf32_, nullptr, nullptr, &outp, &outLeft);  // closing shift sequence, if any
  return std::string(buffer, static_cast<std::size_t>(outp - buffer));
}

std::u16string TextCodec::ToUcs2(std::string_view text, std::size_t maxUnits) const {
  std::u16string units;
  units.reserve(std::min(text.size(), maxUnits));
  for (std::size_t pos = 0; pos < text.size() && units.size() < maxUnits;) {
    std::size_t length = 1;
    units += ToUnit(Decode(text, pos, length));
    pos += length;
  }
  return units;
}

std::string TextCodec::FromUcs2(std::u16string_view units) const {
  std::string text;
  text.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t cp = units[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    if (utf8_) AppendUtf8(text, cp);
    else text += EncodeOne(cp);
  }
  return text;
}

std::size_t TextCodec::Ucs2Length(std::string_view text) const {
  if (singleByte_) return text.size();
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) {
    std::size_t length = 1;
    Decode(text, pos, length);
    pos += length;
  }
  return count;
}

std::size_t TextCodec::CutBytes(std::string_view text, std::size_t maxBytes) const {
  if (text.size() <= maxBytes) return text.size();
  if (singleByte_) return maxBytes;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t length = 1;
    Decode(text, pos, length);
    if (pos + length > maxBytes) break;
    pos += length;
  }
  return pos;
}

std::size_t TextCodec::CutUnits(std::string_view text, std::size_t maxUnits) const {
  if (singleByte_) return std::min(text.size(), maxUnits);
  std::size_t pos = 0;
  for (std::size_t units = 0; pos < text.size() && units < maxUnits; ++units) {
    std::size_t length = 1;
    Decode(text, pos, length);
    pos += length;
  }
  return pos;
}

std::string Ucs2ToBigEndian(std::u16string_view units) {
  std::string bytes(units.size() * 2, '\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    bytes[2 * i] = static_cast<char>(units[i] >> 8);
    bytes[2 * i + 1] = static_cast<char>(units[i] & 0xFF);
  }
  return bytes;
}

std::u16string BigEndianToUcs2(std::string_view bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) << 8 |
                                     static_cast<unsigned char>(bytes[2 * i + 1]));
  return units;
}

std::string AsciiUpper(std::string_view text) { return Upper(std::string(text)); }

}  // namespace voluminar
