#include "core/audio/mp3_decoder.h"

#include <fcntl.h>
#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "core/audio/audio_source_error.h"
#include "core/audio/mp3_scan.h"
#include "core/platform/file_io.h"

namespace voluminar {
namespace {

constexpr long kCdRate = 44100;
constexpr std::size_t kCdFrameBytes = 4;  // one sample of each channel, 16-bit

void InitLibraryOnce() {
#if MPG123_API_VERSION < 46
  // Older libraries build their tables here and want it done once before any handle.
  static const int initialised = mpg123_init();
  (void)initialised;
#endif
}

std::string DecodeFailure(const std::string& fileName, const std::string& reason) {
  return "'" + fileName + "' could not be decoded as MP3: " + reason;
}

// libmpg123 reads the file through this, with a position of its own, so that the length can be
// counted on a second handle over the same descriptor without moving the first one. It sees
// the file from base on.
struct PositionedReader {
  int fd = -1;
  off_t base = 0;
  off_t position = 0;
};

mpg123_ssize_t ReadFromPosition(void* handle, void* buffer, size_t size) {
  auto* reader = static_cast<PositionedReader*>(handle);
  for (;;) {
    const ssize_t got = pread(reader->fd, buffer, size, reader->base + reader->position);
    if (got < 0 && errno == EINTR) continue;
    if (got > 0) reader->position += got;
    return got;
  }
}

off_t SeekPosition(void* handle, off_t offset, int whence) {
  auto* reader = static_cast<PositionedReader*>(handle);
  off_t base = 0;
  if (whence == SEEK_CUR) {
    base = reader->position;
  } else if (whence == SEEK_END) {
    struct stat status {};
    if (fstat(reader->fd, &status) != 0) return -1;
    base = std::max<off_t>(status.st_size - reader->base, 0);
  } else if (whence != SEEK_SET) {
    errno = EINVAL;
    return -1;
  }
  if ((offset < 0 && base + offset < 0) || (offset > 0 && base > INT64_MAX - offset)) {
    errno = EINVAL;
    return -1;
  }
  reader->position = base + offset;
  return reader->position;
}

struct DecoderDeleter {
  void operator()(mpg123_handle* decoder) const { mpg123_delete(decoder); }
};
using DecoderPtr = std::unique_ptr<mpg123_handle, DecoderDeleter>;

// A decoder over reader, giving CD audio, its first frame already found (so a file without
// MPEG audio is refused here, not halfway through a save).
DecoderPtr OpenCdAudioDecoder(PositionedReader& reader, const std::string& fileName) {
  InitLibraryOnce();
  int error = MPG123_OK;
  DecoderPtr decoder(mpg123_new(nullptr, &error));
  if (!decoder) throw AudioSourceError(DecodeFailure(fileName, mpg123_plain_strerror(error)));
  mpg123_handle* mh = decoder.get();
  // Mono comes out on both channels; any other rate is resampled to the one CD audio has.
  if (mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_FORCE_STEREO | MPG123_QUIET, 0) != MPG123_OK ||
      mpg123_format_none(mh) != MPG123_OK ||
      mpg123_format(mh, kCdRate, MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK ||
      mpg123_replace_reader_handle(mh, ReadFromPosition, SeekPosition, nullptr) != MPG123_OK ||
      mpg123_open_handle(mh, &reader) != MPG123_OK)
    throw AudioSourceError(DecodeFailure(fileName, mpg123_strerror(mh)));
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK)
    throw AudioSourceError(DecodeFailure(fileName, mpg123_strerror(mh)));
  if (rate != kCdRate || channels != MPG123_STEREO || encoding != MPG123_ENC_SIGNED_16)
    throw AudioSourceError(DecodeFailure(fileName, "no output as 44,100 Hz 16-bit stereo"));
  return decoder;
}

// The next decoded bytes into buffer until it is full or the stream ends (*ended set).
std::size_t DecodeInto(mpg123_handle* mh, uint8_t* buffer, std::size_t size, bool* ended,
                       const std::string& fileName) {
  std::size_t filled = 0;
  while (filled < size && !*ended) {
    std::size_t done = 0;
    const int result = mpg123_read(mh, buffer + filled, size - filled, &done);
    filled += done;
    if (result == MPG123_DONE) *ended = true;
    else if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
      throw AudioSourceError(DecodeFailure(fileName, mpg123_strerror(mh)));
  }
  return filled;
}

// The bytes the file decodes to. A scan of the frame headers gives it at once when it agrees
// with what the file's own info frame (or the estimate without one) promised. When they differ
// (a cut-off last frame, frames lost, no info frame) decoding follows the info frame's
// encoder delay and padding differently from the scan, so only decoding it all tells; that is
// done on a fresh handle, as the real decoding will go. Neither touches the caller's handle:
// a scan changes how that handle trims the stream.
uint64_t CountCdAudioBytes(int fd, off_t base, const std::string& fileName) {
  {
    PositionedReader reader{fd, base, 0};
    const DecoderPtr counter = OpenCdAudioDecoder(reader, fileName);
    const off_t promised = mpg123_length(counter.get());
    if (mpg123_scan(counter.get()) != MPG123_OK)
      throw AudioSourceError(DecodeFailure(fileName, mpg123_strerror(counter.get())));
    const off_t scanned = mpg123_length(counter.get());
    if (promised >= 0 && promised == scanned) return static_cast<uint64_t>(scanned) * kCdFrameBytes;
  }
  PositionedReader reader{fd, base, 0};
  const DecoderPtr counter = OpenCdAudioDecoder(reader, fileName);
  std::vector<uint8_t> buffer(1 << 16);
  uint64_t total = 0;
  bool ended = false;
  while (!ended) total += DecodeInto(counter.get(), buffer.data(), buffer.size(), &ended, fileName);
  return total;
}

// Where decoding starts: where the scan found the first frame when anything but ID3v2 tags
// comes before it. libmpg123 gives up looking for a frame past its resync limit, and would
// refuse a file the scan took; a file whose frames follow its tags is read whole, as before.
off_t AudioStart(int fd, const std::string& fileName) {
  try {
    const Mp3Start start = FindMp3Start(fd, fileName);
    if (start.firstFrame && *start.firstFrame > start.afterTags) return static_cast<off_t>(*start.firstFrame);
    return 0;
  } catch (const std::system_error&) {
    throw AudioSourceError("Can't open file '" + fileName + "'.");
  }
}

}  // namespace

struct Mp3Decoder::Handle {
  explicit Handle(int fd) : file(fd) { reader.fd = fd; }

  FileDescriptor file;
  PositionedReader reader;
  DecoderPtr decoder;
  bool lengthKnown = false;
  uint64_t cdAudioBytes = 0;
  uint64_t given = 0;  // bytes Read has handed out
  bool ended = false;
};

Mp3Decoder::Mp3Decoder(const std::string& fileName) : fileName_(fileName) {
  // O_NONBLOCK so that a FIFO given by name does not hang the open; it is refused below, and
  // the flag does nothing to a regular file.
  const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw AudioSourceError("Can't open file '" + fileName + "'.");
  handle_ = std::make_unique<Handle>(fd);
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    throw AudioSourceError("Can't open file '" + fileName + "'.");
  handle_->reader.base = AudioStart(fd, fileName);
  handle_->decoder = OpenCdAudioDecoder(handle_->reader, fileName);
}

Mp3Decoder::~Mp3Decoder() = default;

uint64_t Mp3Decoder::CdAudioBytes() {
  if (!handle_->lengthKnown) {
    handle_->cdAudioBytes = CountCdAudioBytes(handle_->file.Get(), handle_->reader.base, fileName_);
    handle_->lengthKnown = true;
  }
  return handle_->cdAudioBytes;
}

std::size_t Mp3Decoder::Read(uint8_t* buffer, std::size_t size) {
  // The length is settled before the first sample goes out, and what goes out is held to it:
  // a track takes exactly the sectors counted for it, even if the file changes meanwhile.
  const uint64_t length = CdAudioBytes();
  size -= size % kCdFrameBytes;
  size = static_cast<std::size_t>(std::min<uint64_t>(size, length - handle_->given));
  std::size_t filled = DecodeInto(handle_->decoder.get(), buffer, size, &handle_->ended, fileName_);
  if (filled < size) {  // decoding ended short of the count: silence makes up the rest
    std::memset(buffer + filled, 0, size - filled);
    filled = size;
  }
  handle_->given += filled;
  // libmpg123 gives samples in the host's order; CD audio is little-endian.
  if constexpr (std::endian::native == std::endian::big)
    for (std::size_t i = 0; i + 1 < filled; i += 2) std::swap(buffer[i], buffer[i + 1]);
  return filled;
}

}  // namespace voluminar
