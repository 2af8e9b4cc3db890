#include "core/audio/mp3_scan.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <limits>
#include <optional>
#include <system_error>

#include "core/audio/file_window.h"
#include "core/platform/file_io.h"
#include "core/platform/path_text.h"

namespace voluminar {
namespace {

// Sample rates by version (1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5) and the header's index 0..3.
constexpr uint32_t kSampleRates[4][4] = {
    {0, 0, 0, 0},
    {44100, 48000, 32000, 0},
    {22050, 24000, 16000, 0},
    {11025, 12000, 8000, 0},
};

// Bit rates in kbit/s by the header's index 0..15: MPEG-1 layers I, II, III, then MPEG-2 and
// MPEG-2.5 layer I, and their layers II and III.
constexpr uint16_t kBitrates[5][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
};

uint32_t BitrateOf(uint8_t version, uint8_t layer, uint32_t index) {
  if (version == 0 || layer == 0) return 0;
  const int table = version == 1 ? layer - 1 : (layer == 1 ? 3 : 4);
  return kBitrates[table][index & 15];
}

// Where the audio starts after any ID3v2 tags at pos: sync patterns inside a tag (its text,
// an embedded picture) are no frames. A tag whose size is no syncsafe number, or that runs
// past the file's end, is searched as it stands.
uint64_t SkipId3v2Tags(FileWindow& window, uint64_t pos) {
  for (;;) {
    uint8_t h[10];
    if (window.Read(pos, h, sizeof h) != sizeof h) return pos;
    if (h[0] != 'I' || h[1] != 'D' || h[2] != '3' || h[3] == 0xFF || h[4] == 0xFF ||
        ((h[6] | h[7] | h[8] | h[9]) & 0x80) != 0)
      return pos;
    const uint64_t body = (uint64_t{h[6]} << 21) | (uint64_t{h[7]} << 14) | (uint64_t{h[8]} << 7) | h[9];
    const uint64_t whole = 10 + body + ((h[5] & 0x10) != 0 ? 10 : 0);  // with a footer
    if (whole > window.FileSize() - pos) return pos;
    pos += whole;
  }
}

// Two frame headers a frame apart: the first one's place, from, or nothing; info then
// describes the second.
std::optional<uint64_t> FindFrames(FileWindow& window, uint64_t from, TMp3Info& info, Interaction* interaction) {
  const uint64_t fileSize = window.FileSize();
  info.FileSize = static_cast<uint32_t>(std::min<uint64_t>(fileSize, std::numeric_limits<uint32_t>::max()));
  uint32_t header = 0;
  for (uint64_t pos = from; window.BigEndian32(pos, header); ++pos) {
    if (interaction && window.TakeRefill()) interaction->ProcessEvents();
    if (!DecodeFrameHeader(header, info)) continue;
    const int64_t rest = static_cast<int64_t>(fileSize - pos) - info.FrameLength + 2 * info.NoCrc;
    if (rest <= 0) return std::nullopt;
    uint32_t next = 0;
    if (window.BigEndian32(pos + info.FrameLength, next) && DecodeFrameHeader(next, info)) return pos;
  }
  return std::nullopt;
}

bool MarkedMp3Data(FileWindow& window) {
  uint8_t text[11];
  if (window.Read(0, text, sizeof text) != sizeof text) return false;
  // A short text whose first byte is its length; its first seven characters are compared.
  if (text[0] < 7) return false;
  static constexpr char kMark[] = "MP3DATA";
  for (int i = 0; i < 7; ++i)
    if (std::toupper(text[1 + i]) != kMark[i]) return false;
  return true;
}

}  // namespace

int ScanMp3(const std::string& fileName, TMp3Info& info, Interaction* interaction) {
  info = TMp3Info{};
  try {
    // O_NONBLOCK so that a FIFO does not hang the open; only regular files are read.
    FileDescriptor file(open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0) return kMp3Unreadable;
    struct stat status {};
    if (fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return kMp3Unreadable;
    FileWindow window(file.Get(), static_cast<uint64_t>(status.st_size), fileName);

    int result = kMp3Unknown;
    if (window.FileSize() > 11 && MarkedMp3Data(window)) result = kMp3DataFile;
    if (result == kMp3Unknown && window.FileSize() > 4 && FindFrames(window, SkipId3v2Tags(window, 0), info, interaction))
      result = kMp3Frames;
    if (result == kMp3Unknown) {
      const std::string extension = LowerExtension(fileName);
      if (extension == ".m3u") result = kMp3M3uPlaylist;
      else if (extension == ".pls") result = kMp3PlsPlaylist;
    }
    return result;
  } catch (const std::system_error&) {
    return kMp3Unreadable;
  }
}

Mp3Start FindMp3Start(int fd, const std::string& fileName) {
  struct stat status {};
  if (fstat(fd, &status) != 0) throw std::system_error(errno, std::generic_category(), fileName);
  FileWindow window(fd, static_cast<uint64_t>(status.st_size), fileName);
  Mp3Start start;
  start.afterTags = SkipId3v2Tags(window, 0);
  TMp3Info info;
  if (window.FileSize() > 4) start.firstFrame = FindFrames(window, start.afterTags, info, nullptr);
  return start;
}

bool DecodeFrameHeader(uint32_t header, TMp3Info& info) {
  info.Duration = 0;
  info.Version = 0;
  info.Layer = 0;
  info.SampleRate = 0;
  info.Bitrate = 0;
  info.NoCrc = 0;
  info.Padding = 0;
  info.FrameLength = 0;
  if ((header & 0xFFE00000u) != 0xFFE00000u) return false;

  static constexpr uint8_t kVersions[4] = {3, 0, 2, 1};
  info.Version = kVersions[(header >> 19) & 3];
  if (info.Version == 0) return false;
  const uint32_t layer = 4 - ((header >> 17) & 3);
  info.Layer = static_cast<uint8_t>(layer > 3 ? 0 : layer);
  info.SampleRate = kSampleRates[info.Version][(header >> 10) & 3];
  info.NoCrc = static_cast<uint8_t>((header >> 16) & 1);
  info.Padding = static_cast<uint8_t>((header >> 9) & 1);
  info.Bitrate = BitrateOf(info.Version, info.Layer, (header >> 12) & 15);
  if (info.Bitrate > 0) {
    const uint64_t seconds = uint64_t{info.FileSize} * 8 / (uint64_t{info.Bitrate} * 1000);
    info.Duration = static_cast<uint16_t>(std::min<uint64_t>(seconds, std::numeric_limits<uint16_t>::max()));
  }
  info.FrameLength = static_cast<uint16_t>(FrameLength(info.Layer, static_cast<int>(info.SampleRate),
                                                       static_cast<int>(info.Bitrate), info.Padding));
  return IsValidFrame(info);
}

bool IsValidFrame(const TMp3Info& info) {
  return info.FileSize > 5 && info.Version > 0 && info.Layer > 0 && info.Bitrate > 0 && info.SampleRate > 0;
}

int FrameLength(int layer, int sampleRate, int bitrate, int padding) {
  if (sampleRate <= 0 || bitrate <= 0 || layer < 1 || layer > 3) return 0;
  const int64_t kbits = bitrate;
  const int64_t pad = padding != 0 ? 1 : 0;
  // Layer I counts in 4-byte slots of 384 samples; layer II frames hold 1152 samples, layer
  // III frames 1152 in MPEG-1 and 576 in MPEG-2 and 2.5 (whose rates are all below 32 kHz).
  if (layer == 1) return static_cast<int>((kbits * 12000 / sampleRate + pad) * 4);
  const int64_t perSecond = (layer == 3 && sampleRate < 32000) ? 72000 : 144000;
  return static_cast<int>(kbits * perSecond / sampleRate + pad);
}

}  // namespace voluminar
