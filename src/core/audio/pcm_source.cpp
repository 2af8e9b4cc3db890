#include "core/audio/pcm_source.h"

#include "core/audio/mp3_decoder.h"

namespace voluminar {
namespace {

class Mp3Source final : public PcmSource {
 public:
  explicit Mp3Source(const std::string& fileName) : decoder_(fileName) {}
  std::size_t Read(uint8_t* buffer, std::size_t size) override { return decoder_.Read(buffer, size); }

 private:
  Mp3Decoder decoder_;
};

}  // namespace

PcmSourceFactory Mp3Sources() {
  return [](const std::string& fileName) { return std::make_unique<Mp3Source>(fileName); };
}

}  // namespace voluminar
