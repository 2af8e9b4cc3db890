// What may reach a terminal from names, image texts and messages.

#include "cli/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace voluminar {
namespace {

TEST(TerminalText, ControlsBidiMarksAndBadBytesBecomeVisibleEscapes) {
  const struct {
    const char* why;
    // A std::string, so that the NUL case can give its length; as a plain literal it would end
    // after "a".
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain text and UTF-8 letters", "readme \xC3\xA9t\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80", "readme \xC3\xA9t\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80"},
      {"escape sequence", "a\x1b[2Jb", "a\\x1b[2Jb"},
      {"tab, carriage return, line feed", "a\tb\rc\nd", "a\\tb\\rc\\nd"},
      {"other C0 and DEL", std::string("\x01\x07\x08\x7f", 4), "\\x01\\x07\\x08\\x7f"},
      {"NUL", std::string("a\0b", 3), "a\\x00b"},
      {"C1 controls (CSI, NEL)", "\xC2\x9B" "2J\xC2\x85", "\\u009b2J\\u0085"},
      {"right-to-left override", "photo\xE2\x80\xAEgpj.exe", "photo\\u202egpj.exe"},
      {"left-to-right and right-to-left marks", "\xE2\x80\x8E\xE2\x80\x8F", "\\u200e\\u200f"},
      {"embeddings and isolates", "\xE2\x80\xAA\xE2\x81\xA6\xE2\x81\xA9", "\\u202a\\u2066\\u2069"},
      {"Arabic letter mark", "\xD8\x9C", "\\u061c"},
      {"line and paragraph separators", "\xE2\x80\xA8\xE2\x80\xA9", "\\u2028\\u2029"},
      {"a backslash is doubled", "C:\\x1b", "C:\\\\x1b"},
      {"a lone continuation byte", "a\x80z", "a\\x80z"},
      {"a cut sequence at the end", "a\xE2\x80", "a\\xe2\\x80"},
      {"overlong form of '/'", "\xC0\xAF", "\\xc0\\xaf"},
      {"a UTF-16 surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"bytes that are no lead byte", "\xFE\xFF", "\\xfe\\xff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(cli::TerminalText(c.text), c.shown);
  }
}

TEST(TerminalText, InAnEightBitCharacterSetOnlyTheC1BytesAreEscaped) {
  // With false each byte is a character of its own: 0xE9 stays, 0x9B lies in the C1 range 0x80 to
  // 0x9F and is escaped, and 0xA0, just past that range, stays.
  EXPECT_EQ(cli::TerminalText("caf\xE9 \x9B" "2J \xA0", false), "caf\xE9 \\x9b2J \xA0");
  EXPECT_EQ(cli::TerminalText("\x1b\\", false), "\\x1b\\\\");
}

// A carriage return marks a break, alone in pairs or before a line feed; a line feed without one
// is escaped like other controls. So "\r\r" turns into a new line, while the "\n" inside a quoted
// name is shown as \n.
TEST(TerminalText, MessageLinesBreakOnlyWhereTheBoxBreaksThem) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"first\r\rsecond\r\nthird", "first\nsecond\nthird"},
      {"one line", "one line"},
      // A name in the text cannot start a line of its own, nor move the cursor.
      {"'a\nvoluminar-cli: done' exists", "'a\\nvoluminar-cli: done' exists"},
      {"'\x1b[1A\x1b[2K' exists\r\rReplace it?", "'\\x1b[1A\\x1b[2K' exists\nReplace it?"},
      {"\xE2\x80\xAEtxt.exe\tx", "\\u202etxt.exe\\tx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cli::TerminalLines(c.text), c.shown);
  }
}

}  // namespace
}  // namespace voluminar
