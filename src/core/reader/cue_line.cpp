/*
 * Sorts one cue sheet line at a time into a kCue code and leaves its operands as text in four
 * strings. Commands are matched on an upper-cased copy whose quotes are blanked byte for byte, so
 * positions in it also hold in the original line, from which file names are cut in their own case.
 * A FILE line additionally has its data file looked up on disk. When ParseCueLine answers
 * kCueInvalid, WhyCueLineIsInvalid can split the same line again and put the cause into words.
 * Nothing is remembered between calls, so the order of lines in a sheet is not checked here.
 */
#include "core/reader/cue_line.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "core/model/dir_rec.h"
#include "core/platform/text_codec.h"

namespace voluminar {

namespace {

// Words are separated by blanks, and by tabs where a sheet was typed by hand.
constexpr std::string_view kBlanks = " \t";
// With the colon as a separator, "INDEX 01 00:02:00" falls into five tokens.
constexpr std::string_view kTimeSeparators = " \t:";

// The unsigned cast keeps bytes of UTF-8 characters, 0x80 and up, from passing as control
// characters where char is signed.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

bool IsRegularFile(const std::string& path) {
  // The error_code form does not throw: a path that cannot be examined simply counts as no regular
  // file.
  std::error_code ignored;
  return std::filesystem::is_regular_file(path, ignored);
}

// Lines that name the disc, its tracks or their flags; none of them moves a sector.
bool IsSkippedCommand(std::string_view command) {
  for (const char* skipped : {"CATALOG", "TITLE", "PERFORMER", "SONGWRITER", "ISRC", "CDTEXTFILE", "FLAGS"})
    if (command == skipped) return true;
  return false;
}

// A drive letter and a colon are enough, so "C:disc.bin" counts as well as "C:\rips\disc.bin".
bool IsWindowsAbsolute(const std::string& name) {
  return name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
}

// Where a FILE name is looked for: as written (slashes for backslashes, completed with the
// sheet's folder), then, when its folder is not there (a sheet written on another machine),
// by its last part beside the sheet.
std::string LocateDataFile(const std::string& name, const std::string& folder) {
  // folder is joined by plain concatenation here, so it must be empty or end in '/'.
  std::string path = name;
  std::replace(path.begin(), path.end(), '\\', '/');
  if (!path.starts_with('/') && !IsWindowsAbsolute(path))
    if (std::string found = FindCueDataFile(folder + path); !found.empty()) return found;
  if (path.starts_with('/'))
    if (std::string found = FindCueDataFile(path); !found.empty()) return found;
  const std::size_t slash = path.find_last_of('/');
  // A bare name was already tried beside the sheet above, so a second search would find nothing
  // new.
  if (slash == std::string::npos && !IsWindowsAbsolute(path)) return {};
  // A drive name without any slash loses its first two characters: "C:disc.bin" is looked for as
  // "disc.bin".
  const std::string last = path.substr(slash == std::string::npos ? 2 : slash + 1);
  return last.empty() ? std::string() : FindCueDataFile(folder + last);
}

struct FileLineParts {
  std::string name;  // as the sheet writes it
  std::string type;  // upper-cased
};

// FILE "name" type, or FILE name type. The upper-cased line (quotes blanked) decides the
// tokens; the name keeps the case it has in the sheet, which is how it is looked for on disk.
FileLineParts SplitFileLine(const std::string& line, const std::string& upper,
                            const std::vector<std::string_view>& tokens) {
  FileLineParts parts;
  const std::size_t open = line.find('"');
  // A lone quote leaves close at npos, and the line is then read by its blank-separated tokens
  // like an unquoted one.
  const std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
  if (close != std::string::npos) {
    parts.name = line.substr(open + 1, close - open - 1);
    // The type is sought only after the closing quote, so blanks inside the name do no harm: FILE
    // "My Disc.bin" BINARY gives the type BINARY although the whole line has four tokens.
    const auto rest = Split(std::string_view(upper).substr(close + 1), kBlanks);
    if (!rest.empty()) parts.type = rest.front();
  } else if (tokens.size() >= 2) {
    // Upper-casing keeps every byte in place, so the token's position finds the original text.
    parts.name = line.substr(static_cast<std::size_t>(tokens[1].data() - upper.data()), tokens[1].size());
    if (tokens.size() >= 3) parts.type = tokens[2];
  }
  return parts;
}

int ParseFileLine(const std::string& line, const std::string& upper,
                  const std::vector<std::string_view>& tokens, std::string& arg1, std::string& arg2,
                  const std::string& folder, Interaction& interaction) {
  const auto [name, type] = SplitFileLine(line, upper, tokens);
  // The type is judged before the disk is touched. A wrong type is rejected silently, while a
  // missing file is also reported through interaction.
  if (type != "BINARY") return kCueInvalid;
  arg1 = LocateDataFile(name, folder);
  if (arg1.empty()) {
    const bool absolute = name.starts_with('/') || name.starts_with('\\') || IsWindowsAbsolute(name);
    interaction.Error("File '" + (absolute ? name : folder + name) + "' not exists.");
    return kCueInvalid;
  }
  // By now arg1 holds the path that was found, which may differ from the sheet's name in folder
  // and in case.
  arg2 = type;
  return kCueFile;
}

// INDEX n mm:ss:ff, PREGAP mm:ss:ff, POSTGAP mm:ss:ff: colons separate tokens too.
int ParseTimeLine(const std::string& upper, std::size_t numbers, std::string& arg1, std::string& arg2,
                  std::string& arg3, std::string& arg4) {
  // numbers is the count of operands after the command: 4 for INDEX, 3 for a gap. Further tokens
  // are ignored, and whether the operands are digits is not looked at here.
  const auto parts = Split(upper, kTimeSeparators);
  if (parts.size() < 1 + numbers) return kCueInvalid;
  std::string* args[] = {&arg1, &arg2, &arg3, &arg4};
  // "INDEX 01 00:02:00" fills arg1 to arg4 with 01, 00, 02, 00; "PREGAP 00:02:00" fills them with
  // PREGAP, 00, 02, 00.
  const std::size_t first = numbers == 4 ? 0 : 1;  // a gap's command goes to arg1
  if (first == 1) arg1 = parts[0];
  for (std::size_t i = 0; i < numbers; ++i) *args[first + i] = parts[1 + i];
  return numbers == 4 ? kCueIndex : kCueGap;
}

}  // namespace

// A run of separators counts as one, so no token is empty. The tokens are views into text, whose
// characters must outlive them and stay unchanged.
std::vector<std::string_view> Split(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> tokens;
  std::size_t pos = 0;
  while ((pos = text.find_first_not_of(separators, pos)) != std::string_view::npos) {
    // find_first_of gives npos for the last token; min turns that into the end of the text, where
    // the next search stops the loop.
    const std::size_t end = std::min(text.find_first_of(separators, pos), text.size());
    tokens.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return tokens;
}

int ParseCueLine(const std::string& line, std::string& arg1, std::string& arg2, std::string& arg3,
                 std::string& arg4, const std::string& folder, Interaction& interaction) {
  // Cleared first so that no operand of an earlier line survives; on kCueInvalid they may still be
  // partly filled.
  arg1.clear();
  arg2.clear();
  arg3.clear();
  arg4.clear();
  std::string upper = AsciiUpper(line);
  std::replace(upper.begin(), upper.end(), '"', ' ');
  const auto tokens = Split(upper, kBlanks);
  if (tokens.empty()) return kCueInvalid;

  const std::string_view command = tokens[0];
  // Comes before the token count is tested, because a bare TITLE or REM is skipped, not invalid.
  // REM SESSION is the one remark that goes on.
  if (IsSkippedCommand(command) || (command == "REM" && (tokens.size() < 2 || tokens[1] != "SESSION"))) {
    arg1 = command;
    return kCueSkipped;
  }
  if (command == "INDEX") return ParseTimeLine(upper, 4, arg1, arg2, arg3, arg4);
  if (command == "PREGAP" || command == "POSTGAP") return ParseTimeLine(upper, 3, arg1, arg2, arg3, arg4);
  // INDEX and the gaps had to be handled before this test: "PREGAP 00:02:00" is only two tokens
  // when split at blanks.
  if (tokens.size() < 3) return kCueInvalid;
  if (command == "FILE") return ParseFileLine(line, upper, tokens, arg1, arg2, folder, interaction);
  if (command == "REM") {
    arg1 = tokens[1];
    arg2 = tokens[2];
    return IsInteger(arg2) ? kCueRem : kCueInvalid;
  }
  if (command == "TRACK") {
    arg1 = tokens[1];
    arg2 = tokens[2];
    // The mode keywords are compared in upper case, which arg2 already has because it comes from
    // the upper-cased copy.
    return IsInteger(arg1) && CueTrackMode(arg2) != 0 ? kCueTrack : kCueInvalid;
  }
  return kCueInvalid;
}

std::optional<CueTextLine> ReadCueTextLine(const std::string& line) {
  const std::string trimmed = TrimmedLine(line);
  const std::size_t blank = trimmed.find_first_of(kBlanks);
  std::string command = trimmed.substr(0, blank);
  std::transform(command.begin(), command.end(), command.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (command != "TITLE" && command != "PERFORMER") return std::nullopt;
  // A command without text is still a text line, with an empty text; nullopt is kept for other
  // commands.
  if (blank == std::string::npos) return CueTextLine{command, {}};
  const std::string rest = TrimmedLine(trimmed.substr(blank));
  const std::size_t open = rest.find('"');
  // The first and the last quote are used, so quotes inside the text survive: TITLE "The "Best"
  // Of" gives The "Best" Of. With a single quote, open equals close and the rest is returned as it
  // stands, quote included.
  const std::size_t close = rest.rfind('"');
  if (open != std::string::npos && close > open) return CueTextLine{command, rest.substr(open + 1, close - open - 1)};
  return CueTextLine{command, rest};
}

// Gives the name even when the type is absent or unsupported, and does not look at the disk. Empty
// when the line is no FILE line.
std::string CueFileName(const std::string& line) {
  std::string upper = AsciiUpper(line);
  std::replace(upper.begin(), upper.end(), '"', ' ');
  const auto tokens = Split(upper, kBlanks);
  if (tokens.empty() || tokens[0] != "FILE") return {};
  return SplitFileLine(line, upper, tokens).name;
}

std::string TrimmedLine(const std::string& line) {
  const auto first = std::find_if_not(line.begin(), line.end(), IsBlankOrControl);
  // On a line of blanks alone, first is the end and last the beginning, so the test below gives an
  // empty string instead of an inverted range.
  const auto last = std::find_if_not(line.rbegin(), line.rend(), IsBlankOrControl).base();
  return first < last ? std::string(first, last) : std::string();
}

void TrimLines(std::vector<std::string>& lines) {
  for (std::string& line : lines) line = TrimmedLine(line);
  // One pass, so a sheet of many blank lines costs no more than its length.
  std::erase_if(lines, [](const std::string& line) { return line.empty(); });
}

// Meant for a line ParseCueLine has rejected. Its tests follow the same conditions, and each
// message relies on the earlier ones having been ruled out; a change to what ParseCueLine accepts
// needs the same change here.
std::string WhyCueLineIsInvalid(const std::string& line) {
  std::string upper = AsciiUpper(line);
  std::replace(upper.begin(), upper.end(), '"', ' ');
  const auto tokens = Split(upper, kBlanks);
  const std::string command = tokens.empty() ? std::string() : std::string(tokens[0]);
  if (command == "INDEX") return "INDEX needs a number and a time mm:ss:ff";
  if (command == "PREGAP" || command == "POSTGAP") return command + " needs a time mm:ss:ff";
  const bool known = command == "FILE" || command == "REM" || command == "TRACK";
  if (!known)
    return (command.empty() ? std::string("this line") : command + " lines") +
           " are not read: a sheet holds FILE, TRACK, INDEX, PREGAP, POSTGAP, REM and text lines";
  if (tokens.size() < 3) {
    if (command == "FILE") return "FILE needs the data file's name and its type, BINARY";
    if (command == "REM") return "REM SESSION needs a session number";
    return "TRACK needs a number and a mode";
  }
  if (command == "FILE") {
    // Without any quote the inner find gives npos, and npos + 1 wraps to 0; the outer find then
    // searches from the start and also gives npos, which selects the unquoted case.
    const std::size_t close = line.find('"', line.find('"') + 1);
    const auto rest = close == std::string::npos ? std::vector<std::string_view>(tokens.begin() + 2, tokens.end())
                                                 : Split(std::string_view(upper).substr(close + 1), kBlanks);
    if (rest.empty()) return "FILE needs the data file's type after its name, BINARY";
    if (rest.front() == "MOTOROLA")
      return "MOTOROLA data files (samples in big-endian byte order) are not read: the data file must be BINARY";
    if (rest.front() != "BINARY")
      return "file type " + std::string(rest.front()) + " is not supported: the data file must be BINARY";
    // Name and type are in order at this point, so what remains is that the file was not found.
    return "the data file it names cannot be used";
  }
  if (command == "REM") return "'" + std::string(tokens[2]) + "' is not a session number";
  // Only TRACK gets this far, with at least three tokens.
  if (!IsInteger(tokens[1])) return "'" + std::string(tokens[1]) + "' is not a track number";
  return std::string(tokens[2]) + " is not a track mode (AUDIO, MODE1/2048, MODE1/2352, MODE2/2336 or MODE2/2352)";
}

std::optional<int32_t> ToInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Tested after the sign is removed, so a lone "+" or "-" is no number either.
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Checked after each digit, so value never nears the int64_t limit however long the text is.
    // 2147483648 must pass here because with a minus sign it is INT32_MIN; without one, the test
    // after the negation rejects it.
    if (value > int64_t{INT32_MAX} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

bool IsInteger(std::string_view text) { return ToInteger(text).has_value(); }

// The match is exact and case-sensitive; 0 stands for an unknown keyword.
uint8_t CueTrackMode(std::string_view keyword) {
  if (keyword == "AUDIO") return kModeAudio;
  if (keyword == "MODE1/2048") return kModeMode1_2048;
  if (keyword == "MODE1/2352") return kModeMode1_2352;
  if (keyword == "MODE2/2336") return kModeMode2_2336;
  if (keyword == "MODE2/2352") return kModeMode2_2352;
  return 0;
}

int CueSectorBytes(uint8_t mode) {
  switch (mode) {
    case kModeMode1_2048: return 2048;
    case kModeMode2_2336: return 2336;
    case kModeAudio:
    case kModeMode1_2352:
    case kModeMode2_2352: return 2352;
    default: return 0;
  }
}

std::string FindCueDataFile(const std::string& path) {
  // The file system API stops at a NUL, which would name some other file.
  if (path.find('\0') != std::string::npos) return {};
  // An exact match wins; only without one is the folder searched for a name differing in ASCII
  // case. The folder part itself must match as written.
  if (IsRegularFile(path)) return path;

  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string wanted = AsciiUpper(slash == std::string::npos ? path : path.substr(slash + 1));
  // A path ending in '/' names no file to search for.
  if (wanted.empty()) return {};
  std::string found;
  std::error_code error;
  // A folder that cannot be opened or read on ends the loop without throwing, and whatever was
  // found by then is returned.
  for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, error), end;
       !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (AsciiUpper(name) != wanted) continue;
    const std::string candidate = folder + name;
    // Directory order is unspecified, so the smallest name in byte order is taken to keep the
    // choice stable: DISC.bin comes before Disc.bin.
    if (IsRegularFile(candidate) && (found.empty() || candidate < found)) found = candidate;
  }
  return found;
}

}  // namespace voluminar
