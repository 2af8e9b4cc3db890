#include "cli/terminal_text.h"

#include <langinfo.h>

#include <cstdio>
#include <cstring>

namespace voluminar::cli {
namespace {

// Characters that reorder or break what follows them on the screen, besides the C0 and C1
// controls: the bidi marks, embeddings, overrides and isolates, and the Unicode line and
// paragraph separators.
bool IsLayoutControl(char32_t cp) {
  return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x2028 && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069);
}

void AppendByteEscape(std::string& out, unsigned char byte) {
  switch (byte) {
    case '\t': out += "\\t"; return;
    case '\r': out += "\\r"; return;
    case '\n': out += "\\n"; return;
    default: break;
  }
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\x%02x", byte);
  out += escape;
}

void AppendCodePointEscape(std::string& out, char32_t cp) {
  char escape[12];
  std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(cp));
  out += escape;
}

// Length of the well-formed UTF-8 sequence at text[pos] (no overlong forms, no surrogates,
// nothing past U+10FFFF) and its code point; 0 when the bytes there are not one.
std::size_t Utf8Sequence(std::string_view text, std::size_t pos, char32_t& cp) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - pos < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (byte(i) & 0x3F);
  }
  return length;
}

// Appends the character at text[pos] as it may be shown; returns the bytes it took.
std::size_t AppendSafe(std::string& out, std::string_view text, std::size_t pos, bool utf8) {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x20 || byte == 0x7F) {
    AppendByteEscape(out, byte);
    return 1;
  }
  if (byte == '\\') {
    out += "\\\\";
    return 1;
  }
  if (byte < 0x80) {
    out += static_cast<char>(byte);
    return 1;
  }
  if (!utf8) {
    // In the 8-bit character sets 0x80-0x9F are the C1 controls.
    if (byte <= 0x9F) AppendByteEscape(out, byte);
    else out += static_cast<char>(byte);
    return 1;
  }
  char32_t cp = 0;
  const std::size_t length = Utf8Sequence(text, pos, cp);
  if (length == 0) {
    AppendByteEscape(out, byte);
    return 1;
  }
  if (cp <= 0x9F || IsLayoutControl(cp)) AppendCodePointEscape(out, cp);
  else out.append(text.substr(pos, length));
  return length;
}

}  // namespace

// Printable ASCII other than the backslash stands for itself: runs of it are copied whole,
// which is nearly every name a listing shows.
std::size_t PlainRun(std::string_view text, std::size_t pos) {
  std::size_t end = pos;
  while (end < text.size()) {
    const auto byte = static_cast<unsigned char>(text[end]);
    if (byte < 0x20 || byte >= 0x7F || byte == '\\') break;
    ++end;
  }
  return end - pos;
}

std::string TerminalText(std::string_view text, bool utf8) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    if (const std::size_t plain = PlainRun(text, pos); plain > 0) {
      out.append(text.substr(pos, plain));
      pos += plain;
      continue;
    }
    pos += AppendSafe(out, text, pos, utf8);
  }
  return out;
}

std::string TerminalLines(std::string_view text, bool utf8) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    if (text[pos] != '\r') {
      pos += AppendSafe(out, text, pos, utf8);
      continue;
    }
    while (pos < text.size() && (text[pos] == '\r' || (text[pos] == '\n' && text[pos - 1] == '\r'))) ++pos;
    out += '\n';
  }
  return out;
}

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  // The plain C locale's ASCII is taken as UTF-8, as names on Linux file systems are.
  if (!codeset || !*codeset) return true;
  return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0 ||
         std::strcmp(codeset, "ANSI_X3.4-1968") == 0 || std::strcmp(codeset, "ASCII") == 0;
}

}  // namespace voluminar::cli
