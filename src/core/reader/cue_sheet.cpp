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
#include <stdexcept>
#include <system_error>

#include "core/model/cindervale.h"
#include "core/reader/bcd.h"

namespace voluminar {

namespace {

const char kAborted[] = "Operation aborted";

// A sheet that breaks the grammar; its text is the box the person sees: the reader's own
// message first, then where and why.
class CueSheetRefused : public std::runtime_error {
 public:
  explicit CueSheetRefused(const std::string& why, const std::string& message = kAborted)
      : std::runtime_error(message + "\r" + why) {}
};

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

[[noreturn]] void Refuse(const SheetLine& line, const std::string& why) { throw CueSheetRefused(Where(line) + ": " + why); }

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

// The cue line parts, reused line after line.
struct CueArgs {
  std::string a1, a2, a3, a4;
};

int Parse(const SheetLine& line, CueArgs& args, const std::string& folder, Interaction& ui) {
  return ParseCueLine(line.text, args.a1, args.a2, args.a3, args.a4, folder, ui);
}

// A time token as a number; the conversion error's text comes first in the box.
int32_t ToNumber(const std::string& token, const SheetLine& line) {
  const auto value = ToInteger(token);
  if (!value) throw CueSheetRefused(Where(line), "'" + token + "' is not a valid integer value");
  return *value;
}

std::string TwoDigits(int number) { return (number < 10 ? "0" : "") + std::to_string(number); }

uint8_t ToBcd(int32_t value) { return static_cast<uint8_t>((value / 10) << 4 | value % 10); }

// A track from its TRACK line's mode and the INDEX line after it. Minutes are not limited to
// 60, but the record holds two BCD digits of them, so a start past 99 minutes cannot be kept.
std::unique_ptr<TMyTrack> MakeTrack(int session, uint8_t mode, const CueArgs& index, const SheetLine& line) {
  const int32_t minutes = ToNumber(index.a2, line);
  const int32_t seconds = ToNumber(index.a3, line);
  const int32_t frames = ToNumber(index.a4, line);
  Require(minutes >= 0 && seconds >= 0 && frames >= 0, line, "a time cannot be negative");
  Require(frames < 75, line, "frames must be below 75");
  Require(seconds < 60, line, "seconds must be below 60");
  Require(minutes <= 99, line, "a start past 99 minutes cannot be kept");
  auto track = std::make_unique<TMyTrack>();
  track->Session = static_cast<uint8_t>(session);
  track->Mode = mode;
  track->StartMinute = ToBcd(minutes);
  track->StartSecond = ToBcd(seconds);
  track->StartFrame = ToBcd(frames);
  return track;
}

// Why a line that the grammar has no place for stands where it does.
std::string WhyMisplaced(int kind, const SheetLine& line) {
  switch (kind) {
    case kCueFile: return "a sheet has one FILE line, the first";
    case kCueIndex: return "an INDEX line must follow a TRACK line, one INDEX for each track";
    default: return WhyCueLineIsInvalid(line.text);
  }
}

// The lines after FILE: REM SESSION n and TRACK n mode + INDEX pairs, numbered without gaps.
// The INDEX line of each track goes to indexLines, for messages about where tracks start.
void ReadTracks(const std::vector<SheetLine>& lines, const std::string& folder, Interaction& ui,
                std::vector<std::unique_ptr<TMyTrack>>& tracks, std::vector<SheetLine>& indexLines) {
  int session = 0;
  int track = 0;
  CueArgs args;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const int kind = Parse(lines[i], args, folder, ui);
    switch (kind) {
      case kCueRem: {
        const auto n = ToInteger(args.a2);
        Require(n && *n == session + 1 && *n <= std::numeric_limits<uint8_t>::max(), lines[i],
                session + 1 > std::numeric_limits<uint8_t>::max()
                    ? "a disc holds at most 255 sessions"
                    : "sessions are numbered from 1 without gaps: REM SESSION " + TwoDigits(session + 1) +
                          " was expected here");
        session = *n;
        break;
      }
      case kCueTrack: {
        const auto n = ToInteger(args.a1);
        Require(n && *n == track + 1, lines[i],
                "tracks are numbered from 1 without gaps: TRACK " + TwoDigits(track + 1) + " was expected here");
        ++track;
        const uint8_t mode = CueTrackMode(args.a2);
        Require(i + 1 < lines.size(), lines[i], "the last TRACK has no INDEX line after it");
        ++i;
        const int next = Parse(lines[i], args, folder, ui);
        Require(next == kCueIndex, lines[i],
                next == kCueInvalid ? WhyCueLineIsInvalid(lines[i].text)
                                    : "the line after a TRACK line must be its INDEX line");
        if (session == 0) session = 1;
        tracks.push_back(MakeTrack(session, mode, args, lines[i]));
        indexLines.push_back(lines[i]);
        break;
      }
      default:
        Refuse(lines[i], WhyMisplaced(kind, lines[i]));
    }
  }
}

int64_t StartSector(const TMyTrack& track) {
  return int64_t{BcdToInt(track.StartMinute)} * 4500 + BcdToInt(track.StartSecond) * 75 +
         BcdToInt(track.StartFrame);
}

// Sectors of the data file in the first track's sector size, the last one counted when partial.
int64_t DataFileSectors(const std::string& dataFile, uint8_t firstMode) {
  const std::uintmax_t size = std::filesystem::file_size(dataFile);
  const auto bytes = static_cast<std::uintmax_t>(CueSectorBytes(firstMode));
  return static_cast<int64_t>(size / bytes + (size % bytes != 0 ? 1 : 0));
}

// Each track runs to the next one's start; the last one to one sector before the file's end.
void SetLengths(std::vector<std::unique_ptr<TMyTrack>>& tracks, std::size_t first, int64_t sectors,
                const std::vector<SheetLine>& indexLines) {
  for (std::size_t i = first; i < tracks.size(); ++i) {
    const SheetLine& line = indexLines[i - first];
    const int64_t start = StartSector(*tracks[i]);
    Require(start < sectors - 1, line,
            "track " + TwoDigits(static_cast<int>(i - first + 1)) + " starts at sector " + std::to_string(start) +
                "; a track must start before the last sector of the data file (" +
                std::to_string(std::max<int64_t>(sectors - 1, 0)) + ")");
    if (i == first) continue;
    const int64_t previous = StartSector(*tracks[i - 1]);
    Require(start > previous, line,
            "track " + TwoDigits(static_cast<int>(i - first + 1)) + " must start after the track before it");
    tracks[i - 1]->Length = static_cast<int32_t>(start - previous);
  }
  const int64_t length = sectors - 1 - StartSector(*tracks.back());
  Require(length <= std::numeric_limits<int32_t>::max(), indexLines.back(), "the last track is too long");
  tracks.back()->Length = static_cast<int32_t>(length);
}

// The lines left once trimmed, with their numbers in the file.
std::vector<SheetLine> NumberedLines(const std::vector<std::string>& lines) {
  std::vector<SheetLine> kept;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string text = TrimmedLine(lines[i]);
    if (!text.empty()) kept.push_back({i + 1, std::move(text)});
  }
  return kept;
}

// Why the first line is not a FILE line the sheet can be read with; empty when the reason
// is a box shown already (a data file that is not there).
std::string WhyNotFirst(const SheetLine& first, int kind) {
  if (first.text.starts_with("\xEF\xBB\xBF"))
    return Where({first.number, first.text.substr(3)}) +
           ": the sheet begins with a UTF-8 byte-order mark (EF BB BF), which is not read";
  if (first.text.starts_with("\xFF\xFE") || first.text.starts_with("\xFE\xFF"))
    return "line " + std::to_string(first.number) +
           ": the sheet is UTF-16 text (it begins with a byte-order mark); sheets are read as 8-bit text";
  if (kind != kCueInvalid || !AsciiUpper(first.text).starts_with("FILE"))
    return Where(first) + ": the first line must be FILE";
  const std::string why = WhyCueLineIsInvalid(first.text);
  return why == "the data file it names cannot be used" ? std::string() : Where(first) + ": " + why;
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

bool TCindervale::OpenCueSheet(const std::string& cueFile) {
  try {
    std::vector<std::string> text;
    if (!ReadCueLines(cueFile, text))
      throw CueSheetRefused("the sheet is larger than " + std::to_string(kMaxCueSheetBytes >> 20) +
                            " MiB; a cue sheet is a few hundred bytes");
    const std::vector<SheetLine> lines = NumberedLines(text);
    if (lines.size() < 3)
      throw CueSheetRefused("the sheet has " + std::to_string(lines.size()) +
                            " lines that are not empty; it needs at least FILE, TRACK and INDEX");

    const std::string folder = CueFolder(cueFile);
    CueArgs args;
    const int firstKind = Parse(lines[0], args, folder, interaction_);
    if (firstKind != kCueFile) {
      if (const std::string why = WhyNotFirst(lines[0], firstKind); !why.empty()) throw CueSheetRefused(why);
      return false;
    }
    FDataFile = args.a1;

    const std::size_t first = FTracks.size();
    std::vector<SheetLine> indexLines;
    ReadTracks(lines, folder, interaction_, FTracks, indexLines);
    if (FTracks.size() == first) throw CueSheetRefused("the sheet has no TRACK line");
    SetLengths(FTracks, first, DataFileSectors(FDataFile, FTracks[first]->Mode), indexLines);
    return true;
  } catch (const std::exception& error) {
    // A refused sheet, a time that is not a number, or a file that cannot be read.
    interaction_.Error(error.what());
    return false;
  }
}

}  // namespace voluminar
