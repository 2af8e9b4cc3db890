#include "core/reader/cue_sheet.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/model/cindervale.h"
#include "core/reader/toc_file.h"

namespace voluminar {

namespace {

const char kAborted[] = "Operation aborted";

// A line as the sheet has it, trimmed, with its number in the file (from 1).
struct SheetLine {
  std::size_t number = 0;
  std::string text;
};

// Lines are quoted in messages up to this many bytes; a sheet may hold a line of a megabyte.
constexpr std::size_t kQuotedBytes = 72;

std::string Quoted(const std::string& text) {
  if (text.size() <= kQuotedBytes) return "\"" + text + "\"";
  std::size_t cut = kQuotedBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
  return "\"" + text.substr(0, cut) + "...\"";
}

std::string Where(const SheetLine& line) { return "line " + std::to_string(line.number) + ": " + Quoted(line.text); }

[[noreturn]] void Refuse(const SheetLine& line, const std::string& why) {
  throw CueSheetError(kAborted, Where(line) + ": " + why);
}

void Require(bool condition, const SheetLine& line, const std::string& why) {
  if (!condition) Refuse(line, why);
}

class ReadOnlyFile {
 public:
  // Without O_NONBLOCK, opening a FIFO would wait for a writer that may never come.
  explicit ReadOnlyFile(const std::string& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), path);
  }
  ~ReadOnlyFile() { ::close(fd_); }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Keeps the box the line parser shows for a missing data file, so the reader can throw it.
class KeptError final : public Interaction {
 public:
  void Error(const std::string& text) override { text_ = text; }
  void Warning(const std::string&) override {}
  void Information(const std::string&) override {}
  Answer AskYesNo(const std::string&) override { return Answer::No; }
  Answer AskYesNoCancel(const std::string&) override { return Answer::Cancel; }
  int SelectTrack(const std::vector<TrackChoice>&) override { return -1; }
  void Progress(int) override {}
  void ProgressText(const std::string&) override {}
  void ProcessEvents() override {}
  // The box kept since the last call, emptied.
  std::string Take() { return std::exchange(text_, {}); }

 private:
  std::string text_;
};

// The cue line parts, reused line after line.
struct CueArgs {
  std::string a1, a2, a3, a4;
};

std::string TwoDigits(int number) { return (number < 10 ? "0" : "") + std::to_string(number); }

uint8_t ToBcd(int32_t value) { return static_cast<uint8_t>((value / 10) << 4 | value % 10); }

// A time token as a number; the conversion error's text comes first in the box.
int32_t ToNumber(const std::string& token, const SheetLine& line) {
  const auto value = ToInteger(token);
  if (!value) throw CueSheetError("'" + token + "' is not a valid integer value", Where(line));
  return *value;
}

// A time mm:ss:ff. Minutes are not limited to 60, but a track record holds two BCD digits of
// them, so a time past 99 minutes cannot be kept.
struct CueTime {
  int32_t minutes = 0, seconds = 0, frames = 0;
  int64_t Sectors() const { return int64_t{minutes} * 4500 + seconds * 75 + frames; }
};

CueTime ToTime(const std::string& m, const std::string& s, const std::string& f, const SheetLine& line) {
  const CueTime time{ToNumber(m, line), ToNumber(s, line), ToNumber(f, line)};
  Require(time.minutes >= 0 && time.seconds >= 0 && time.frames >= 0, line, "a time cannot be negative");
  Require(time.frames < 75, line, "frames must be below 75");
  Require(time.seconds < 60, line, "seconds must be below 60");
  Require(time.minutes <= 99, line, "a start past 99 minutes cannot be kept");
  return time;
}

struct SheetFile {
  std::string path;
  int64_t bytes = -1;  // its size, once asked
};

struct SheetIndex {
  int number = 0;
  std::size_t file = 0;
  CueTime time;
  SheetLine line;
  uint64_t byte = 0;  // where it lies in its file
};

struct SheetTrack {
  int number = 0;
  uint8_t mode = 0;
  SheetLine line;
  std::vector<SheetIndex> indexes;
  bool pregap = false;
  int64_t pregapSectors = 0;
  bool postgap = false;
  std::string title;
  std::string performer;
  const SheetIndex* Start() const {
    for (const SheetIndex& index : indexes)
      if (index.number == 1) return &index;
    return nullptr;
  }
};

std::string TrackName(int number) { return "track " + TwoDigits(number); }

// Reads the lines into tracks: FILE lines name the data file of the tracks and indexes after
// them; each TRACK has its INDEX lines (00 the gap before the data, 01 where the data start,
// then 02 to 99), a PREGAP before them and a POSTGAP after them; REM SESSION lines stand
// between tracks; text lines are passed over.
class SheetReader {
 public:
  SheetReader(const std::vector<SheetLine>& lines, std::string folder) : lines_(lines), folder_(std::move(folder)) {}

  void Read(std::vector<std::unique_ptr<TMyTrack>>& out) {
    first_ = out.size();
    for (const SheetLine& line : lines_) {
      const int kind = ParseCueLine(line.text, args_.a1, args_.a2, args_.a3, args_.a4, folder_, kept_);
      switch (kind) {
        case kCueSkipped: Text(line); break;
        case kCueFile: files_.push_back({args_.a1}); break;
        case kCueRem: Session(line, out); break;
        case kCueTrack: Track(line, out); break;
        case kCueIndex: Index(line); break;
        case kCueGap: Gap(line); break;
        default:
          if (std::string missing = kept_.Take(); !missing.empty())
            throw CueSheetError(missing, Where(line), CueFileName(line.text));
          Refuse(line, WhyCueLineIsInvalid(line.text));
      }
    }
    if (tracks_.empty()) throw CueSheetError(kAborted, "the sheet has no TRACK line");
    Close(out);
    SetLengths(out);
  }

  const std::string& FirstDataFile() const { return files_[tracks_.front().Start()->file].path; }
  const CueAlbumTexts& Album() const { return album_; }

 private:
  SheetTrack* Current() { return tracks_.empty() ? nullptr : &tracks_.back(); }

  void Session(const SheetLine& line, std::vector<std::unique_ptr<TMyTrack>>& out) {
    Require(!Current() || Current()->Start(), line, "REM SESSION stands between tracks, not before a track's INDEX 01");
    const auto n = ToInteger(args_.a2);
    Require(n && *n == session_ + 1 && *n <= std::numeric_limits<uint8_t>::max(), line,
            session_ + 1 > std::numeric_limits<uint8_t>::max()
                ? "a disc holds at most 255 sessions"
                : "sessions are numbered from 1 without gaps: REM SESSION " + TwoDigits(session_ + 1) +
                      " was expected here");
    Close(out);
    session_ = *n;
  }

  void Track(const SheetLine& line, std::vector<std::unique_ptr<TMyTrack>>& out) {
    Require(!files_.empty(), line, "a TRACK line must follow the FILE line of its data file");
    const auto n = ToInteger(args_.a1);
    if (tracks_.empty()) {
      Require(n && *n >= 1 && *n <= 99, line, "'" + args_.a1 + "' is not a track number from 01 to 99");
    } else {
      const int expected = tracks_.back().number + 1;
      Require(n && *n == expected && expected <= 99, line,
              expected > 99 ? std::string("a disc holds at most 99 tracks")
                            : "tracks are numbered without gaps: TRACK " + TwoDigits(expected) + " was expected here");
    }
    Close(out);
    if (session_ == 0) session_ = 1;
    tracks_.push_back({*n, CueTrackMode(args_.a2), line, {}, false, 0, false, {}, {}});
  }

  // A text line belongs to the track above it, or to the disc before the first track.
  void Text(const SheetLine& line) {
    const std::optional<CueTextLine> text = ReadCueTextLine(line.text);
    if (!text) return;
    SheetTrack* track = Current();
    std::string& title = track ? track->title : album_.title;
    std::string& performer = track ? track->performer : album_.performer;
    (text->command == "TITLE" ? title : performer) = text->text;
  }

  void Index(const SheetLine& line) {
    SheetTrack* track = Current();
    Require(track != nullptr, line, "an INDEX line must follow a TRACK line");
    const auto n = ToInteger(args_.a1);
    const int expected = track->indexes.empty() ? -1 : track->indexes.back().number + 1;
    Require(n && *n >= 0 && *n <= 99, line, "'" + args_.a1 + "' is not an index number from 00 to 99");
    Require(expected < 0 ? *n <= 1 : *n == expected, line,
            expected < 0 ? std::string("a track's first INDEX is 00 or 01")
                         : "a track's indexes are numbered without gaps: INDEX " + TwoDigits(expected) +
                               " was expected here");
    Require(!track->postgap, line, "POSTGAP comes after a track's INDEX lines");
    track->indexes.push_back({*n, files_.size() - 1, ToTime(args_.a2, args_.a3, args_.a4, line), line});
  }

  void Gap(const SheetLine& line) {
    SheetTrack* track = Current();
    Require(track != nullptr, line, args_.a1 + " belongs to a track: it must follow a TRACK line");
    const CueTime length = ToTime(args_.a2, args_.a3, args_.a4, line);
    if (args_.a1 == "PREGAP") {
      Require(track->indexes.empty() && !track->pregap, line, "PREGAP comes once, before the track's INDEX lines");
      track->pregap = true;
      track->pregapSectors = length.Sectors();
    } else {
      Require(track->Start() && !track->postgap, line, "POSTGAP comes once, after the track's INDEX 01");
      track->postgap = true;
    }
  }

  // The track read last is whole: it must say where its data start.
  void Close(std::vector<std::unique_ptr<TMyTrack>>& out) {
    if (out.size() - first_ == tracks_.size()) return;
    const SheetTrack& track = tracks_.back();
    const SheetIndex* start = track.Start();
    Require(start != nullptr, track.line, TrackName(track.number) + " has no INDEX 01 line, so where its data start is not known");
    auto record = std::make_unique<TMyTrack>();
    record->Session = static_cast<uint8_t>(session_);
    record->Mode = track.mode;
    record->StartMinute = ToBcd(start->time.minutes);
    record->StartSecond = ToBcd(start->time.seconds);
    record->StartFrame = ToBcd(start->time.frames);
    record->DataFile = files_[start->file].path;
    record->SectorBytes = static_cast<uint16_t>(CueSectorBytes(track.mode));
    if (const SheetIndex& gap = track.indexes.front(); gap.number == 0 && gap.file == start->file)
      record->Pregap = static_cast<int32_t>(start->time.Sectors() - gap.time.Sectors());
    record->PregapNotInFile = static_cast<int32_t>(track.pregapSectors);
    record->Title = track.title;
    record->Performer = track.performer;
    out.push_back(std::move(record));
  }

  int64_t FileBytes(std::size_t file) {
    if (files_[file].bytes < 0) files_[file].bytes = static_cast<int64_t>(std::filesystem::file_size(files_[file].path));
    return files_[file].bytes;
  }

  // Times count sectors, and a file may hold tracks of different sector sizes one after
  // another: the sectors from one index to the next are those of the track the first of them
  // belongs to (a gap's are its own track's).
  void SetBytePositions() {
    const SheetIndex* before = nullptr;
    const SheetTrack* owner = nullptr;
    for (SheetTrack& track : tracks_) {
      for (SheetIndex& index : track.indexes) {
        const int64_t sectors = index.time.Sectors();
        if (before == nullptr || before->file != index.file) {
          index.byte = static_cast<uint64_t>(sectors) * static_cast<uint64_t>(CueSectorBytes(track.mode));
        } else {
          // Rippers write INDEX 00 at the time of INDEX 01 for a track without a gap.
          const bool emptyGap = &track == owner && before->number == 0 && index.number == 1;
          Require(sectors > before->time.Sectors() || (emptyGap && sectors == before->time.Sectors()), index.line,
                  &track == owner ? std::string("an INDEX must lie after the one before it")
                                  : TrackName(track.number) + " must start after the track before it");
          index.byte = before->byte + static_cast<uint64_t>(sectors - before->time.Sectors()) *
                                          static_cast<uint64_t>(CueSectorBytes(owner->mode));
        }
        before = &index;
        owner = &track;
      }
    }
  }

  // A track's data run from its INDEX 01 to the first index of the next track in the same
  // file (its gap is not the track's data), or to the end of that file.
  void SetLengths(std::vector<std::unique_ptr<TMyTrack>>& out) {
    SetBytePositions();
    for (std::size_t i = 0; i < tracks_.size(); ++i) {
      const SheetTrack& track = tracks_[i];
      const SheetIndex& start = *track.Start();
      const auto sectorBytes = static_cast<uint64_t>(CueSectorBytes(track.mode));
      const auto fileBytes = static_cast<uint64_t>(FileBytes(start.file));
      const int64_t first = start.time.Sectors();
      // Said in the track's own sectors, as the sheet counts them.
      Require(start.byte < fileBytes, start.line,
              TrackName(track.number) + " starts at sector " + std::to_string(start.byte / sectorBytes) +
                  "; a track must start before the end of its data file (" +
                  std::to_string((fileBytes + sectorBytes - 1) / sectorBytes) + " sectors)");
      out[first_ + i]->FileOffset = start.byte;
      // The last sector may be partial: it counts as a whole one.
      int64_t end = first + static_cast<int64_t>((fileBytes - start.byte + sectorBytes - 1) / sectorBytes);
      // Sound in the gap a ripper left at the end of this file for a track that starts in the
      // next one stays with this track: no track else holds those sectors.
      const bool gapBelongsToNobody = track.mode == kModeAudio && i + 1 < tracks_.size() &&
                                      tracks_[i + 1].Start() && tracks_[i + 1].Start()->file != start.file;
      if (i + 1 < tracks_.size() && !gapBelongsToNobody) {
        for (const SheetIndex& next : tracks_[i + 1].indexes) {
          if (next.file != start.file) continue;
          Require(next.time.Sectors() > first, next.line,
                  TrackName(tracks_[i + 1].number) + " must start after the track before it");
          end = next.time.Sectors();
          break;
        }
      }
      Require(end - first <= std::numeric_limits<int32_t>::max(), start.line, TrackName(track.number) + " is too long");
      out[first_ + i]->Length = static_cast<int32_t>(end - first);
    }
  }

  const std::vector<SheetLine>& lines_;
  const std::string folder_;
  KeptError kept_;
  CueArgs args_;
  std::vector<SheetFile> files_;
  std::vector<SheetTrack> tracks_;
  CueAlbumTexts album_;
  int session_ = 0;
  std::size_t first_ = 0;
};

// The lines left once trimmed, with their numbers in the file. A UTF-8 byte-order mark is
// not part of the first line.
std::vector<SheetLine> NumberedLines(std::vector<std::string> lines) {
  if (!lines.empty() && lines.front().starts_with("\xEF\xBB\xBF")) lines.front().erase(0, 3);
  std::vector<SheetLine> kept;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string text = TrimmedLine(lines[i]);
    if (!text.empty()) kept.push_back({i + 1, std::move(text)});
  }
  return kept;
}

}  // namespace

bool ReadCueLines(const std::string& cueFile, std::vector<std::string>& lines) {
  ReadOnlyFile file(cueFile);
  struct stat info {};
  if (::fstat(file.fd(), &info) != 0) throw std::system_error(errno, std::generic_category(), cueFile);
  if (!S_ISREG(info.st_mode)) throw std::invalid_argument("'" + cueFile + "' is not a regular file, so it is not read as a cue sheet");
  if (static_cast<std::uintmax_t>(info.st_size) > kMaxCueSheetBytes) return false;
  // The size seen above may be stale: never read past the limit.
  std::string text;
  char chunk[16384];
  for (;;) {
    const ssize_t n = ::read(file.fd(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::system_error(errno, std::generic_category(), cueFile);
    if (n == 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
    if (text.size() > kMaxCueSheetBytes) return false;
  }

  lines.clear();
  std::size_t begin = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(begin, i - begin));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    begin = i + 1;
  }
  if (begin < text.size()) lines.push_back(text.substr(begin));
  return true;
}

std::string CueFolder(const std::string& cueFile) {
  const std::size_t slash = cueFile.find_last_of('/');
  return slash == std::string::npos ? std::string() : cueFile.substr(0, slash + 1);
}

CueSheetError::CueSheetError(const std::string& message, const std::string& where, std::string missingFile)
    : std::runtime_error(where.empty() ? message : message + "\r" + where),
      message_(message),
      where_(where),
      missingFile_(std::move(missingFile)) {}

std::string CueSheetError::Explanation() const {
  if (where_.empty()) return message_;
  return message_ == kAborted ? where_ : where_ + ": " + message_;
}

std::string ReadCueSheet(const std::string& cueFile, std::vector<std::unique_ptr<TMyTrack>>& tracks,
                         CueAlbumTexts* album) {
  std::vector<std::string> text;
  if (!ReadCueLines(cueFile, text))
    throw CueSheetError(kAborted, "the sheet is larger than " + std::to_string(kMaxCueSheetBytes >> 20) +
                                      " MiB; a cue sheet is a few hundred bytes");
  const std::vector<SheetLine> lines = NumberedLines(std::move(text));
  if (lines.size() < 3)
    throw CueSheetError(kAborted, "the sheet has " + std::to_string(lines.size()) +
                                      " lines that are not empty; it needs at least FILE, TRACK and INDEX");
  const std::string& first = lines.front().text;
  if (first.starts_with("\xFF\xFE") || first.starts_with("\xFE\xFF"))
    throw CueSheetError(kAborted, "line " + std::to_string(lines.front().number) +
                                      ": the sheet is UTF-16 text (it begins with a byte-order mark); sheets are read as 8-bit text");
  SheetReader reader(lines, CueFolder(cueFile));
  reader.Read(tracks);
  if (album) *album = reader.Album();
  return reader.FirstDataFile();
}

bool TCindervale::OpenCueSheet(const std::string& cueFile) {
  try {
    CueAlbumTexts album;
    FDataFile = IsTocFileName(cueFile) ? ReadTocFile(cueFile, FTracks) : ReadCueSheet(cueFile, FTracks, &album);
    FAlbumTitle = album.title;
    FAlbumPerformer = album.performer;
    return true;
  } catch (const std::exception& error) {
    // A refused sheet, a time that is not a number, or a file that cannot be read.
    interaction_.Error(error.what());
    return false;
  }
}

}  // namespace voluminar
