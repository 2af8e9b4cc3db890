#include "core/burn/burn_cue.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "core/drive/mmc_commands.h"
#include "core/platform/file_io.h"
#include "core/platform/interaction.h"
#include "core/platform/text_codec.h"
#include "core/reader/bcd.h"
#include "core/reader/cue_line.h"
#include "core/reader/cue_sheet.h"

namespace voluminar::burn {

namespace {

const char kAborted[] = "Operation aborted";

// A disc holds at most 99 tracks and 99 sessions; a sheet asking for more is not a disc's.
constexpr int kMostTracks = 99;
constexpr int kMostSessions = 99;

constexpr uint32_t kRawSector = 2352;

// A sheet that is not burned; what() is the box shown.
class SheetRefused : public std::runtime_error {
 public:
  SheetRefused() : std::runtime_error(kAborted) {}
};

constexpr std::string_view kBlanks = " \t";

BurnMode ModeOfKeyword(std::string_view keyword, bool& known) {
  for (const BurnMode mode :
       {BurnMode::Audio, BurnMode::Mode1_2048, BurnMode::Mode1_2352, BurnMode::Mode2_2336, BurnMode::Mode2_2352}) {
    if (keyword == ModeKeyword(mode)) {
      known = true;
      return mode;
    }
  }
  known = false;
  return BurnMode::Mode1_2048;
}

// Relative names are beside the sheet, which is where every writer of one puts them.
std::string DataFilePath(const std::string& name, const std::string& cueFolder) {
  if (name.starts_with('/') || cueFolder.empty()) return name;
  return cueFolder.ends_with('/') ? cueFolder + name : cueFolder + "/" + name;
}

bool IsRegularFile(const std::string& path) {
  // The file system stops at a NUL, which would name some other file.
  if (path.find('\0') != std::string::npos) return false;
  std::error_code ignored;
  return std::filesystem::is_regular_file(path, ignored);
}

BurnCueLineKind ParseFileLine(const std::string& line, const std::string& upper,
                              const std::vector<std::string_view>& tokens, const std::string& cueFolder,
                              BurnCueTexts& texts, Interaction& interaction) {
  std::string name;
  std::string_view type;
  const std::size_t open = line.find('"');
  if (open != std::string::npos) {
    // Quoted: the name is everything between the quotes, blanks included.
    const std::size_t close = line.find('"', open + 1);
    if (close == std::string::npos) return BurnCueLineKind::Invalid;
    name = line.substr(open + 1, close - open - 1);
    const auto rest = Split(std::string_view(upper).substr(close + 1), kBlanks);
    if (rest.empty()) return BurnCueLineKind::Invalid;
    type = rest.front();
  } else {
    // Upper-casing keeps every byte in place, so the token's position finds the name as written.
    name = line.substr(static_cast<std::size_t>(tokens[1].data() - upper.data()), tokens[1].size());
    type = tokens[2];
  }
  if (name.empty()) return BurnCueLineKind::Invalid;
  if (!IsRegularFile(DataFilePath(name, cueFolder))) {
    interaction.Error("File '" + name + "' does not exist.");
    return BurnCueLineKind::Invalid;
  }
  if (type != "BINARY") return BurnCueLineKind::Invalid;
  texts[0] = name;
  texts[1] = type;
  return BurnCueLineKind::File;
}

// One of mm, ss, ff: one or two decimal digits, kept as BCD the way the track record holds it.
std::optional<uint8_t> BcdOfTimeToken(std::string_view token) {
  if (token.empty() || token.size() > 2) return std::nullopt;
  unsigned value = 0;
  for (const char c : token) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value << 4 | static_cast<unsigned>(c - '0');
  }
  return static_cast<uint8_t>(value);
}

// The track an INDEX line starts, without its length.
TMyTrack TrackAt(const BurnCueTexts& index, BurnMode mode, uint8_t session) {
  const auto minute = BcdOfTimeToken(index[1]);
  const auto second = BcdOfTimeToken(index[2]);
  const auto frame = BcdOfTimeToken(index[3]);
  if (!minute || !second || !frame || BcdToInt(*second) >= 60 || BcdToInt(*frame) > 74) throw SheetRefused();
  TMyTrack track;
  track.Session = session;
  track.Mode = mode;
  track.StartMinute = *minute;
  track.StartSecond = *second;
  track.StartFrame = *frame;
  return track;
}

int NumberOf(const std::string& text) { return ToInteger(text).value_or(-1); }

// TRACK lines, each with the INDEX line that follows it, and REM SESSION lines.
std::vector<TMyTrack> ReadTracks(const std::vector<std::string>& lines, const std::string& cueFolder,
                                 Interaction& interaction) {
  std::vector<TMyTrack> tracks;
  int session = 0;
  BurnCueTexts texts;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    switch (ParseBurnCueLine(lines[i], cueFolder, texts, interaction)) {
      case BurnCueLineKind::Rem: {
        const int number = NumberOf(texts[1]);
        if (number != session + 1 || number > kMostSessions) throw SheetRefused();
        session = number;
        break;
      }
      case BurnCueLineKind::Track: {
        const int number = NumberOf(texts[0]);
        if (number != static_cast<int>(tracks.size()) + 1 || number > kMostTracks) throw SheetRefused();
        bool known = false;
        const BurnMode mode = ModeOfKeyword(texts[1], known);
        BurnCueTexts index;
        if (!known || i + 1 >= lines.size() ||
            ParseBurnCueLine(lines[i + 1], cueFolder, index, interaction) != BurnCueLineKind::Index)
          throw SheetRefused();
        if (session == 0) session = 1;
        tracks.push_back(TrackAt(index, mode, static_cast<uint8_t>(session)));
        ++i;
        break;
      }
      default: throw SheetRefused();
    }
  }
  if (tracks.empty()) throw SheetRefused();
  return tracks;
}

std::string TimeText(const TMyTrack& track) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d", BcdToInt(track.StartMinute), BcdToInt(track.StartSecond),
                BcdToInt(track.StartFrame));
  return text;
}

void WarnBeyondEnd(const TMyTrack& track, Interaction& interaction) {
  interaction.Warning("Index '" + TimeText(track) + "' exceeded the end of the file.");
}

uint64_t StartFrame(const TMyTrack& track) {
  return static_cast<uint64_t>(MsfToFrames(track.StartMinute, track.StartSecond, track.StartFrame));
}

// Each track reaches to the next one's start, counted in its own sectors; the last takes the
// rest of the file. A track with no byte of the file left (at or behind its end) cannot be
// written: it goes, with those after it.
uint32_t SetLengths(std::vector<TMyTrack>& tracks, uint64_t fileSize, Interaction& interaction) {
  uint64_t used = 0;
  uint64_t total = 0;
  for (std::size_t i = 1; i < tracks.size(); ++i) {
    TMyTrack& previous = tracks[i - 1];
    const uint64_t start = StartFrame(tracks[i]);
    const uint64_t previousStart = StartFrame(previous);
    if (start <= previousStart) throw SheetRefused();
    const uint64_t length = start - previousStart;
    if (length * BytesPerSector(previous.Mode) + used >= fileSize) {
      WarnBeyondEnd(tracks[i], interaction);
      tracks.erase(tracks.begin() + static_cast<std::ptrdiff_t>(i), tracks.end());
      break;
    }
    previous.Length = static_cast<uint32_t>(length);
    total += length;
    used += length * BytesPerSector(previous.Mode);
  }
  TMyTrack& last = tracks.back();
  const uint64_t sectorBytes = BytesPerSector(last.Mode);
  const uint64_t length = (fileSize - used + sectorBytes - 1) / sectorBytes;
  if (length == 0) {
    WarnBeyondEnd(last, interaction);
    tracks.pop_back();
    return 0;
  }
  total += length;
  // No disc holds 2^32 sectors; a sparse file can claim it.
  if (total > std::numeric_limits<uint32_t>::max()) throw SheetRefused();
  last.Length = static_cast<uint32_t>(length);
  return static_cast<uint32_t>(total);
}

bool ReadSheet(const std::string& cueFile, std::vector<TMyTrack>& tracks, std::string& dataFile,
               uint32_t& totalSectors, Interaction& interaction) {
  std::vector<std::string> lines;
  if (!ReadCueLines(cueFile, lines)) throw SheetRefused();
  // Some editors begin UTF-8 text with a byte-order mark; names are read as bytes anyway.
  if (!lines.empty() && lines.front().starts_with("\xEF\xBB\xBF")) lines.front().erase(0, 3);
  TrimLines(lines);
  if (lines.size() < 3) throw SheetRefused();

  const std::string cueFolder = CueFolder(cueFile);
  BurnCueTexts file;
  if (ParseBurnCueLine(lines.front(), cueFolder, file, interaction) != BurnCueLineKind::File) return false;
  const std::string path = DataFilePath(file[0], cueFolder);

  std::vector<TMyTrack> read = ReadTracks(lines, cueFolder, interaction);

  const FileDescriptor data(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (data.Get() < 0) throw std::system_error(errno, std::generic_category(), path);
  struct stat info {};
  if (::fstat(data.Get(), &info) != 0) throw std::system_error(errno, std::generic_category(), path);
  if (!S_ISREG(info.st_mode)) throw std::invalid_argument("'" + path + "' is not a regular file");
  const auto fileSize = static_cast<uint64_t>(info.st_size);

  for (TMyTrack& track : read)
    if (track.Mode == BurnMode::Mode2_2352) DetectMode2Form(data.Get(), track, fileSize);

  const uint32_t total = SetLengths(read, fileSize, interaction);
  if (read.empty()) return false;
  tracks = std::move(read);
  dataFile = path;
  totalSectors = total;
  return true;
}

}  // namespace

BurnCueLineKind ParseBurnCueLine(const std::string& line, const std::string& cueFolder, BurnCueTexts& texts,
                                 Interaction& interaction) {
  texts = {};
  std::string upper = AsciiUpper(line);
  std::replace(upper.begin(), upper.end(), '"', ' ');
  const auto tokens = Split(upper, kBlanks);
  if (tokens.size() < 3) return BurnCueLineKind::Invalid;

  const std::string_view command = tokens[0];
  if (command == "FILE") return ParseFileLine(line, upper, tokens, cueFolder, texts, interaction);
  if (command == "REM") {
    if (tokens[1] != "SESSION" || !IsInteger(tokens[2])) return BurnCueLineKind::Invalid;
    texts[0] = tokens[1];
    texts[1] = tokens[2];
    return BurnCueLineKind::Rem;
  }
  if (command == "TRACK") {
    bool known = false;
    ModeOfKeyword(tokens[2], known);
    if (!IsInteger(tokens[1]) || !known) return BurnCueLineKind::Invalid;
    texts[0] = tokens[1];
    texts[1] = tokens[2];
    return BurnCueLineKind::Track;
  }
  if (command == "INDEX") {
    const auto parts = Split(upper, ":" + std::string(kBlanks));
    if (parts.size() < 5) return BurnCueLineKind::Invalid;
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = parts[i + 1];
    return BurnCueLineKind::Index;
  }
  return BurnCueLineKind::Invalid;
}

bool LoadBurnCue(const std::string& cueFile, std::vector<TMyTrack>& tracks, std::string& dataFile,
                 uint32_t& totalSectors, Interaction& interaction) {
  tracks.clear();
  dataFile.clear();
  totalSectors = 0;
  try {
    return ReadSheet(cueFile, tracks, dataFile, totalSectors, interaction);
  } catch (const std::exception& error) {
    // A refused sheet, or a sheet or data file that cannot be read.
    interaction.Error(error.what());
    return false;
  }
}

void DetectMode2Form(int data, TMyTrack& track, uint64_t fileSize) {
  const uint64_t start = StartFrame(track) * kRawSector;
  if (start >= fileSize) {
    track.Form = kFormBeyondFile;
    return;
  }
  // Sync (12 bytes) and header (4) come first; the sub-mode is the sub-header's third byte.
  uint8_t subHeader[8] = {};
  ReadAt(data, start + 16, subHeader, sizeof subHeader, "the cue sheet's data file");
  track.Form = (subHeader[2] & 0x20) != 0 ? 2 : 1;
}

}  // namespace voluminar::burn
