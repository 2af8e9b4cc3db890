#pragma once
// A track that is decoded into CD audio while the image is written: an MP3 file through
// Mp3Decoder, any other sound file through SoundFileSource, or what a test puts in its place.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace voluminar {

class PcmSource {
 public:
  virtual ~PcmSource() = default;
  // The next decoded bytes, at most size (a multiple of 4); 0 at the end. Throws
  // AudioSourceError naming the file when it cannot be decoded further.
  virtual std::size_t Read(uint8_t* buffer, std::size_t size) = 0;
};

// Opens a track's file for decoding; throws AudioSourceError naming it when it cannot.
using PcmSourceFactory = std::function<std::unique_ptr<PcmSource>(const std::string& fileName)>;

// MP3 files decoded by libmpg123, the others by libsndfile, by their extension.
PcmSourceFactory TrackSources();

}  // namespace voluminar
