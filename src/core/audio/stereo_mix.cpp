/*
 * Folds a file's channels into interleaved stereo. The constructor derives a left and a right gain
 * for each channel from its speaker, and Mix sums the channels of each frame with them; mono and
 * stereo take shortcuts in Mix that never look at the gains.
 */
#include "core/audio/stereo_mix.h"

#include <sndfile.h>

#include <algorithm>

namespace voluminar {
namespace {

constexpr float kMinus3dB = 0.70710678f;

struct Gains {
  float left;
  float right;
};

Gains SpeakerGains(int speaker) {
  switch (speaker) {
    case SF_CHANNEL_MAP_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT:
      return {1, 0};
    case SF_CHANNEL_MAP_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT:
      return {0, 1};
    case SF_CHANNEL_MAP_REAR_LEFT:
    case SF_CHANNEL_MAP_SIDE_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER:
    case SF_CHANNEL_MAP_TOP_FRONT_LEFT:
    case SF_CHANNEL_MAP_TOP_REAR_LEFT:
      return {kMinus3dB, 0};
    case SF_CHANNEL_MAP_REAR_RIGHT:
    case SF_CHANNEL_MAP_SIDE_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER:
    case SF_CHANNEL_MAP_TOP_FRONT_RIGHT:
    case SF_CHANNEL_MAP_TOP_REAR_RIGHT:
      return {0, kMinus3dB};
    // Left out of the mix, yet it still gets an entry, since gains are matched to channels by
    // index.
    case SF_CHANNEL_MAP_LFE:
      return {0, 0};
    default:  // centres, mono and channels of no known place: on both sides
      return {kMinus3dB, kMinus3dB};
  }
}

}  // namespace

StereoMix::StereoMix(const std::vector<int>& speakers) : channels_(speakers.size()) {
  if (channels_ == 1) {
    left_ = right_ = {1};
    return;
  }
  // Two channels pass straight through, whatever speakers the map names.
  if (channels_ == 2) {
    left_ = {1, 0};
    right_ = {0, 1};
    return;
  }
  float leftSum = 0;
  float rightSum = 0;
  for (const int speaker : speakers) {
    const Gains gains = SpeakerGains(speaker);
    left_.push_back(gains.left);
    right_.push_back(gains.right);
    leftSum += gains.left;
    rightSum += gains.right;
  }
  // Keeps full-scale input within ±1. For 5.1 each side sums to 1 + 0.707 + 0.707 = 2.414, so the
  // scale is 0.414; the floor of 1 means quiet layouts are never amplified.
  const float scale = 1.0f / std::max({leftSum, rightSum, 1.0f});
  for (float& gain : left_) gain *= scale;
  for (float& gain : right_) gain *= scale;
  blends_ = true;
}

void StereoMix::Mix(const float* in, std::size_t frames, float* out) const {
  if (channels_ == 2) {
    std::copy(in, in + 2 * frames, out);
    return;
  }
  if (channels_ == 1) {
    for (std::size_t i = 0; i < frames; ++i) out[2 * i] = out[2 * i + 1] = in[i];
    return;
  }
  for (std::size_t i = 0; i < frames; ++i) {
    const float* frame = in + i * channels_;
    float left = 0;
    float right = 0;
    for (std::size_t c = 0; c < channels_; ++c) {
      left += left_[c] * frame[c];
      right += right_[c] * frame[c];
    }
    out[2 * i] = left;
    out[2 * i + 1] = right;
  }
}

}  // namespace voluminar
