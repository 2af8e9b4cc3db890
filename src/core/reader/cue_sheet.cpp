#include "core/reader/cue_sheet.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A sheet that breaks the grammar; its text is the box the person sees.
class CueSheetRefused : public std::runtime_error {
 public:
  CueSheetRefused() : std::runtime_error("Operation aborted") {}
};

void Require(bool condition) {
  if (!condition) throw CueSheetRefused();
}

class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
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

int Parse(const std::string& line, CueArgs& args, const std::string& folder, Interaction& ui) {
  return ParseCueLine(line, args.a1, args.a2, args.a3, args.a4, folder, ui);
}

int32_t ToNumber(const std::string& token) {
  const auto value = ToInteger(token);
  if (!value) throw std::invalid_argument("'" + token + "' is not a valid integer value");
  return *value;
}

uint8_t ToBcd(int32_t value) { return static_cast<uint8_t>((value / 10) << 4 | value % 10); }

// A track from its TRACK line's mode and the INDEX line after it. Minutes are not limited to
// 60, but the record holds two BCD digits of them, so a start past 99 minutes cannot be kept.
std::unique_ptr<TMyTrack> MakeTrack(int session, uint8_t mode, const CueArgs& index) {
  const int32_t minutes = ToNumber(index.a2);
  const int32_t seconds = ToNumber(index.a3);
  const int32_t frames = ToNumber(index.a4);
  Require(frames < 75 && seconds < 60);
  Require(minutes >= 0 && minutes <= 99 && seconds >= 0 && frames >= 0);
  auto track = std::make_unique<TMyTrack>();
  track->Session = static_cast<uint8_t>(session);
  track->Mode = mode;
  track->StartMinute = ToBcd(minutes);
  track->StartSecond = ToBcd(seconds);
  track->StartFrame = ToBcd(frames);
  return track;
}

// The lines after FILE: REM SESSION n and TRACK n mode + INDEX pairs, numbered without gaps.
void ReadTracks(const std::vector<std::string>& lines, const std::string& folder, Interaction& ui,
                std::vector<std::unique_ptr<TMyTrack>>& tracks) {
  int session = 0;
  int track = 0;
  CueArgs args;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    switch (Parse(lines[i], args, folder, ui)) {
      case kCueRem: {
        const int32_t n = ToNumber(args.a2);
        Require(n == session + 1 && n <= std::numeric_limits<uint8_t>::max());
        session = n;
        break;
      }
      case kCueTrack: {
        Require(ToNumber(args.a1) == track + 1);
        ++track;
        const uint8_t mode = CueTrackMode(args.a2);
        Require(i + 1 < lines.size());
        ++i;
        Require(Parse(lines[i], args, folder, ui) == kCueIndex);
        if (session == 0) session = 1;
        tracks.push_back(MakeTrack(session, mode, args));
        break;
      }
      default:
        throw CueSheetRefused();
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
void SetLengths(std::vector<std::unique_ptr<TMyTrack>>& tracks, std::size_t first, int64_t sectors) {
  for (std::size_t i = first; i < tracks.size(); ++i) {
    const int64_t start = StartSector(*tracks[i]);
    Require(start < sectors - 1);
    if (i == first) continue;
    const int64_t previous = StartSector(*tracks[i - 1]);
    Require(start > previous);
    tracks[i - 1]->Length = static_cast<int32_t>(start - previous);
  }
  const int64_t length = sectors - 1 - StartSector(*tracks.back());
  Require(length <= std::numeric_limits<int32_t>::max());
  tracks.back()->Length = static_cast<int32_t>(length);
}

}  // namespace

bool ReadCueLines(const std::string& cueFile, std::vector<std::string>& lines) {
  ReadOnlyFile file(cueFile);
  struct stat info {};
  if (::fstat(file.fd(), &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<std::uintmax_t>(info.st_size) > kMaxCueSheetBytes) {
    return false;
  }
  // The size seen above may be stale, or not a size at all (a pipe): never read past the limit.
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
    std::vector<std::string> lines;
    Require(ReadCueLines(cueFile, lines));
    TrimLines(lines);
    Require(lines.size() >= 3);

    const std::string folder = CueFolder(cueFile);
    CueArgs args;
    if (Parse(lines[0], args, folder, interaction_) != kCueFile) return false;
    FDataFile = args.a1;

    const std::size_t first = FTracks.size();
    ReadTracks(lines, folder, interaction_, FTracks);
    if (FTracks.size() == first) return false;
    SetLengths(FTracks, first, DataFileSectors(FDataFile, FTracks[first]->Mode));
    return true;
  } catch (const std::exception& error) {
    // A refused sheet, a time that is not a number, or a file that cannot be read.
    interaction_.Error(error.what());
    return false;
  }
}

}  // namespace voluminar
