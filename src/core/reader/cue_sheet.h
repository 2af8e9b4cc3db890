#pragma once
// Reading a cue sheet into the project's track list (TCindervale::OpenCueSheet, declared with
// the project); its line grammar is in cue_line.h.

#include <cstddef>
#include <string>
#include <vector>

#include "core/reader/cue_line.h"

namespace voluminar {

// Sheets are a few hundred bytes; anything larger is not one of ours and is not read.
constexpr std::size_t kMaxCueSheetBytes = 1 << 20;

// The sheet's lines, split at CR, LF or CR LF, untrimmed. False, without reading, when the
// file holds more than kMaxCueSheetBytes. Throws std::system_error when it cannot be read.
bool ReadCueLines(const std::string& cueFile, std::vector<std::string>& lines);

// The folder of a cue sheet with its trailing '/'; empty for a bare file name.
std::string CueFolder(const std::string& cueFile);

}  // namespace voluminar
