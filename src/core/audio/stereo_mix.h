#pragma once
// Any number of channels brought to the two of CD audio: mono on both, stereo as it is, and
// more channels by the usual downmix (centre and surrounds at -3 dB into their side, LFE left
// out), scaled so that no full-scale input can clip.

#include <cstddef>
#include <vector>

namespace voluminar {

class StereoMix {
 public:
  // speakers: one libsndfile SF_CHANNEL_MAP_ value per channel of the input.
  explicit StereoMix(const std::vector<int>& speakers);

  // frames of interleaved input into frames of interleaved left/right in out.
  void Mix(const float* in, std::size_t frames, float* out) const;
  // True when the output holds more than the input's precision (sums of scaled channels).
  bool Blends() const { return blends_; }

 private:
  std::size_t channels_;
  std::vector<float> left_;   // gain of each input channel in the left output
  std::vector<float> right_;
  bool blends_ = false;
};

}  // namespace voluminar
