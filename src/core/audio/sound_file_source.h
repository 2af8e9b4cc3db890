#pragma once
// A track from a file libsndfile reads, made CD audio while the image is written: channels
// mixed to stereo, the rate brought to 44,100 Hz by libsoxr at high quality, the samples to 16
// bits. It gives exactly the CD frames SoundFile::CdFrames announced, so the track fills the
// place counted for it when it was added.

#include <soxr.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/audio/cd_sample_writer.h"
#include "core/audio/pcm_source.h"
#include "core/audio/sound_file.h"
#include "core/audio/stereo_mix.h"

namespace voluminar {

class SoundFileSource final : public PcmSource {
 public:
  // Throws AudioSourceError naming the file when it cannot be read.
  explicit SoundFileSource(const std::string& fileName);
  ~SoundFileSource() override;

  std::size_t Read(uint8_t* buffer, std::size_t size) override;

 private:
  // Converts the next piece of the file into pending_; false once the file and the
  // resampler hold nothing more.
  bool Convert();
  // The next frames of the file, mixed to stereo into stereo_; 0 at its end.
  std::size_t ReadMixed();
  // frames of stereo_ or resampled_ into pending_, no more than are still to give.
  void Emit(const float* stereo, std::size_t frames);

  std::string fileName_;
  SoundFile file_;
  StereoMix mix_;
  CdSampleWriter writer_;
  struct Deleter {
    void operator()(soxr_t resampler) const { soxr_delete(resampler); }
  };
  std::unique_ptr<soxr, Deleter> resampler_;  // none when the file is at 44,100 Hz already
  bool fileEnded_ = false;
  uint64_t remaining_ = 0;  // CD frames still to give
  std::vector<float> input_;
  std::vector<float> stereo_;
  std::size_t stereoFrames_ = 0;  // read into stereo_
  std::size_t stereoAt_ = 0;      // of those, taken by the resampler
  std::vector<float> resampled_;
  std::vector<uint8_t> pending_;  // CD audio converted but not yet given
  std::size_t pendingAt_ = 0;
};

}  // namespace voluminar
