#include "core/audio/wave_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "core/audio/audio_source_error.h"
#include "core/audio/file_window.h"
#include "core/platform/file_io.h"

namespace voluminar {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// KSDATAFORMAT_SUBTYPE_PCM, 00000001-0000-0010-8000-00aa00389b71, as the bytes of a file.
constexpr uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                       0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr double kCdBytesPerSecond = 176400;
// The data size of a file written as a stream, by writers that could not go back to fill
// it in: its samples run to the end of the file.
constexpr uint32_t kSizeNotKnown = 0xFFFFFFFF;

struct WaveFormat {
  bool found = false;
  bool pcm = false;
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint16_t bitsPerSample = 0;
};

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

std::string Seconds(uint64_t bytes, uint64_t bytesPerSecond) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(bytes) / static_cast<double>(bytesPerSecond));
  return text;
}

// Bytes a second of PCM samples take; 0 for other kinds, whose rate the header does not tell.
uint64_t PcmBytesPerSecond(const WaveFormat& format) {
  if (!format.pcm) return 0;
  return uint64_t{format.channels} * format.sampleRate * ((uint64_t{format.bitsPerSample} + 7) / 8);
}

// A track without its end would be burned as if it were whole.
AudioSourceError CutShort(const std::string& fileName, uint64_t promised, uint64_t held, uint64_t bytesPerSecond) {
  const uint64_t missing = promised - held;
  const std::string time = bytesPerSecond > 0 ? " (" + Seconds(missing, bytesPerSecond) + " seconds)" : "";
  return AudioSourceError("'" + fileName + "' is cut short: its data chunk promises " + std::to_string(promised) +
                          " bytes of samples, the file holds " + std::to_string(held) + "; " +
                          std::to_string(missing) + " bytes" + time + " are missing.");
}

NotAWaveFile NotWave(const std::string& fileName) {
  return NotAWaveFile("'" + fileName + "' isn't a valid wave file.");
}

WaveFormat ReadFormat(FileWindow& window, uint64_t body, uint32_t size, const std::string& fileName) {
  if (size < 16) throw NotWave(fileName);
  uint8_t fmt[40] = {};
  const std::size_t wanted = std::min<std::size_t>(size, sizeof fmt);
  if (window.Read(body, fmt, wanted) < 16) throw NotWave(fileName);
  WaveFormat format;
  format.found = true;
  const uint16_t tag = Le16(fmt);
  format.channels = Le16(fmt + 2);
  format.sampleRate = Le32(fmt + 4);
  format.bitsPerSample = Le16(fmt + 14);
  // An extensible format says what its samples are in the sub-format after the extension size.
  format.pcm = tag == kFormatPcm || (tag == kFormatExtensible && size >= 40 && Le16(fmt + 16) >= 22 &&
                                     std::memcmp(fmt + 24, kPcmSubFormat, sizeof kPcmSubFormat) == 0);
  return format;
}

}  // namespace

WaveInfo ReadWaveLayout(int fd, const std::string& fileName) {
  try {
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
      throw AudioSourceError("Can't open file '" + fileName + "'.");
    FileWindow window(fd, static_cast<uint64_t>(status.st_size), fileName);
    const uint64_t fileSize = window.FileSize();

    uint8_t riff[12];
    if (window.Read(0, riff, sizeof riff) != sizeof riff || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
      throw NotWave(fileName);

    // The chunks up to the file's end. The RIFF size is not trusted: writers that could not go
    // back to fill it in leave it 0 or too large.
    WaveFormat format;
    bool haveData = false;
    uint32_t promised = 0;
    WaveInfo info;
    uint64_t chunk = 12;
    uint8_t head[8];
    while (!(format.found && haveData) && window.Read(chunk, head, sizeof head) == sizeof head) {
      const uint32_t size = Le32(head + 4);
      const uint64_t body = chunk + 8;
      if (std::memcmp(head, "fmt ", 4) == 0 && !format.found) {
        format = ReadFormat(window, body, size, fileName);
      } else if (std::memcmp(head, "data", 4) == 0 && !haveData) {
        haveData = true;
        promised = size;
        info.dataOffset = body;
        info.dataSize = std::min<uint64_t>(size, fileSize - body);
      }
      // Bodies of odd size are followed by a pad byte. A chunk that claims more than the file
      // holds ends the walk.
      const uint64_t next = body + size + (size & 1u);
      if (next > fileSize) break;
      chunk = next;
    }
    if (!format.found || !haveData) throw NotWave(fileName);

    info.cdAudio = format.pcm && format.channels == 2 && format.bitsPerSample == 16 && format.sampleRate == 44100;
    if (promised != kSizeNotKnown && promised > info.dataSize) throw CutShort(fileName, promised, info.dataSize, PcmBytesPerSecond(format));
    if (info.cdAudio) info.seconds = static_cast<double>(info.dataSize) / kCdBytesPerSecond;
    return info;
  } catch (const std::system_error&) {
    throw AudioSourceError("Can't open file '" + fileName + "'.");
  }
}

std::optional<WaveInfo> CdAudioWave(int fd, const std::string& fileName) {
  try {
    const WaveInfo info = ReadWaveLayout(fd, fileName);
    if (info.cdAudio) return info;
  } catch (const NotAWaveFile&) {
  }
  return std::nullopt;
}

bool ReadWaveInfo(const std::string& fileName, WaveInfo& info, Interaction& interaction) {
  try {
    // O_NONBLOCK so that a FIFO does not hang the open; ReadWaveLayout refuses it.
    FileDescriptor file(open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0) throw AudioSourceError("Can't open file '" + fileName + "'.");
    info = ReadWaveLayout(file.Get(), fileName);
    return true;
  } catch (const AudioSourceError& error) {
    interaction.Error(error.what());
    return false;
  }
}

}  // namespace voluminar
