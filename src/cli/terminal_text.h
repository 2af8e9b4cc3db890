#pragma once
// Text from images, file names and messages made safe to print on a terminal: nothing in it
// can move the cursor, rewrite a line, start a new one or turn the reading direction.

#include <string>
#include <string_view>

namespace voluminar::cli {

// Control characters (C0 with ESC, TAB, CR and LF; DEL; C1), bidi controls and bytes that are
// not text in the locale's character set become visible escapes: \t, \r, \n, \x1b, \u202e.
// A backslash becomes \\ so that an escape can always be told from the name that spells it.
// utf8 says how bytes from 0x80 on are read: as UTF-8, or as one character each (an 8-bit
// character set, where 0x80-0x9F are the C1 controls).
std::string TerminalText(std::string_view text, bool utf8 = true);

// A message box text: line breaks as the boxes make them (runs of CR, with any LF after a CR)
// become one newline each; everything else as TerminalText, a lone LF included.
std::string TerminalLines(std::string_view text, bool utf8 = true);

// True when the locale's character set is UTF-8.
bool LocaleIsUtf8();

}  // namespace voluminar::cli
