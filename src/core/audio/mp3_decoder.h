#pragma once
// One MP3 file decoded by libmpg123 into CD audio: 44,100 Hz, 16-bit, two channels,
// little-endian, interleaved. Mono comes out on both channels; other rates are resampled.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace voluminar {

class Mp3Decoder {
 public:
  // Opens fileName for decoding. Throws AudioSourceError naming it when it cannot be read or
  // holds no MPEG audio libmpg123 can decode.
  explicit Mp3Decoder(const std::string& fileName);
  ~Mp3Decoder();
  Mp3Decoder(const Mp3Decoder&) = delete;
  Mp3Decoder& operator=(const Mp3Decoder&) = delete;

  // The bytes of CD audio the whole file decodes to, exact. Usually its frame headers are
  // counted without decoding; a file whose frames do not agree with its own info frame (cut
  // short, damaged, none) is decoded once to count them. Worked out once per decoder.
  uint64_t CdAudioBytes();
  // The next decoded bytes, at most size (a multiple of 4), into buffer; 0 at the end of the
  // stream. All Reads together give exactly CdAudioBytes() bytes. Throws AudioSourceError when
  // the stream cannot be decoded further. Each decoder is independent: several may run at
  // once on different threads.
  std::size_t Read(uint8_t* buffer, std::size_t size);

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
  std::string fileName_;
};

}  // namespace voluminar
