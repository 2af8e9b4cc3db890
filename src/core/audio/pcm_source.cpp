/*
 * Chooses a track's decoder: the factory looks at the file name's extension alone, and both
 * choices answer through the same PcmSource interface, so the caller needn't know which one it
 * got.
 */
#include "core/audio/pcm_source.h"

#include "core/audio/mp3_decoder.h"
#include "core/audio/sound_file_source.h"
#include "core/platform/path_text.h"

namespace voluminar {
namespace {

class Mp3Source final : public PcmSource {
 public:
  explicit Mp3Source(const std::string& fileName) : decoder_(fileName) {}
  // Adds nothing of its own: the end and errors are the decoder's.
  std::size_t Read(uint8_t* buffer, std::size_t size) override { return decoder_.Read(buffer, size); }

 private:
  Mp3Decoder decoder_;
};

}  // namespace

PcmSourceFactory TrackSources() {
  return [](const std::string& fileName) -> std::unique_ptr<PcmSource> {
    if (LowerExtension(fileName) == ".mp3") return std::make_unique<Mp3Source>(fileName);
    return std::make_unique<SoundFileSource>(fileName);
  };
}

}  // namespace voluminar
