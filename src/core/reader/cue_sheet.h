#pragma once
// Reading a cue sheet into the project's track list (TCindervale::OpenCueSheet, declared with
// the project); its line grammar is in cue_line.h.

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/model/dir_rec.h"
#include "core/reader/cue_line.h"

namespace voluminar {

// Sheets are a few hundred bytes; anything larger is not one of ours and is not read.
constexpr std::size_t kMaxCueSheetBytes = 1 << 20;

// A sheet that cannot be used. what() is the box the person sees: the reader's own message
// ("Operation aborted", or the one of a conversion or a missing file), then where and why.
class CueSheetError : public std::runtime_error {
 public:
  CueSheetError(const std::string& message, const std::string& where, std::string missingFile = {});
  // The same as one sentence, for a warning that goes on without the sheet.
  std::string Explanation() const;
  const std::string& Message() const { return message_; }
  // The line ("line 7: \"...\": why"), or why for a sheet as a whole; empty when the message says it.
  const std::string& Where() const { return where_; }
  // The data file's name as the sheet writes it, when the refusal is that it is not there.
  const std::string& MissingFile() const { return missingFile_; }

 private:
  std::string message_;
  std::string where_;
  std::string missingFile_;
};

// The disc's own TITLE and PERFORMER, those in front of the first TRACK line.
struct CueAlbumTexts {
  std::string title;
  std::string performer;
};

// Reads a cue sheet: appends one track for each TRACK line to tracks (DataFile the data file
// that holds it, Title and Performer its text lines; a refusal leaves those read so far) and
// returns the data file of the first track. album, when given, gets the disc's texts. Throws
// CueSheetError, or std::exception when the sheet cannot be read at all.
std::string ReadCueSheet(const std::string& cueFile, std::vector<std::unique_ptr<TMyTrack>>& tracks,
                         CueAlbumTexts* album = nullptr);

// The sheet's lines, split at CR, LF or CR LF, untrimmed. False, without reading, when the
// file holds more than kMaxCueSheetBytes. Throws std::system_error when it cannot be read.
bool ReadCueLines(const std::string& cueFile, std::vector<std::string>& lines);

// The folder of a cue sheet with its trailing '/'; empty for a bare file name.
std::string CueFolder(const std::string& cueFile);

}  // namespace voluminar
