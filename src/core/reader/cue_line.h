#pragma once
// The lines of a cue sheet: what our own writers emit and what rippers and burning tools add
// (text lines, gaps, several data files).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/interaction.h"

namespace voluminar {

// Kinds of cue lines ParseCueLine tells apart.
enum CueLineKind : int {
  kCueInvalid = -1,
  kCueFile = 0,   // arg1 data file path as found, arg2 file type
  kCueRem = 1,    // arg1 "SESSION", arg2 session number
  kCueTrack = 2,  // arg1 track number, arg2 mode keyword
  kCueIndex = 3,  // arg1 index number, arg2-4 minutes, seconds, frames
  kCueSkipped = 4,  // a line that says nothing about where sectors lie (TITLE, FLAGS, REM ...); arg1 the command
  kCueGap = 5,      // arg1 PREGAP or POSTGAP, arg2-4 minutes, seconds, frames
};

// Classifies one trimmed line and returns its parts (upper-cased, except a FILE name, which is
// returned as the path of the file found on disk). folder is the cue sheet's folder ending in
// '/', or empty for the current folder. A FILE line naming a file that does not exist shows an
// error box naming it as the sheet spells it. Names written with backslashes are read with
// slashes; a name whose folder is not there is also looked for beside the sheet.
int ParseCueLine(const std::string& line, std::string& arg1, std::string& arg2, std::string& arg3,
                 std::string& arg4, const std::string& folder, Interaction& interaction);

// The text of a TITLE or PERFORMER line, its case kept: between its quotes (the first and the
// last one on the line), else the words after the command. Nothing for another line.
struct CueTextLine {
  std::string command;  // TITLE or PERFORMER
  std::string text;
};
std::optional<CueTextLine> ReadCueTextLine(const std::string& line);

// The data file's name of a FILE line as the sheet writes it; empty for another line.
std::string CueFileName(const std::string& line);

// Trims blanks and control characters from both ends of every line and drops the lines left
// empty.
void TrimLines(std::vector<std::string>& lines);

// Tokens of text between separator characters; runs of separators give no empty tokens.
std::vector<std::string_view> Split(std::string_view text, std::string_view separators);
// One line as TrimLines leaves it.
std::string TrimmedLine(const std::string& line);

// Why a line ParseCueLine finds invalid is not read, for the person: "MOTOROLA ... is not
// read", "MODE2/2048 is not a track mode (...)". Looks nothing up on disk.
std::string WhyCueLineIsInvalid(const std::string& line);

// Text as a 32-bit integer: decimal digits with an optional sign, nothing else.
std::optional<int32_t> ToInteger(std::string_view text);
bool IsInteger(std::string_view text);

// The track mode code of a cue keyword (AUDIO, MODE1/2048, ...); 0 when it is none of them.
uint8_t CueTrackMode(std::string_view keyword);
// Bytes one sector of a track of that mode takes in its data file; 0 for an unknown mode.
int CueSectorBytes(uint8_t mode);

// The file a cue sheet names, looked for on a file system that tells case apart: the exact
// name first, else the one entry of its folder whose name matches without regard to ASCII case
// (the byte-wise smallest when several do). Regular files only. Empty when none is found.
std::string FindCueDataFile(const std::string& path);

}  // namespace voluminar
