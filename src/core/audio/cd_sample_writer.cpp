#include "core/audio/cd_sample_writer.h"

#include <algorithm>
#include <cmath>

namespace voluminar {

uint32_t CdSampleWriter::Next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return state_;
}

void CdSampleWriter::Write(const float* in, std::size_t count, uint8_t* out) {
  constexpr float kFullScale = 32768.0f;
  constexpr float kUnit = 1.0f / 4294967296.0f;  // a 32-bit draw as a fraction of one step
  for (std::size_t i = 0; i < count; ++i) {
    // A float file's NaN is no sound at all.
    float value = std::isnan(in[i]) ? 0.0f : in[i] * kFullScale;
    // The sum of two uniform draws of one step each: triangular, from -1 to +1 step.
    if (dither_) value += static_cast<float>(Next()) * kUnit - static_cast<float>(Next()) * kUnit;
    const long rounded = std::lrint(std::clamp(value, -32768.0f, 32767.0f));
    const auto sample = static_cast<uint16_t>(static_cast<int16_t>(rounded));
    out[2 * i] = static_cast<uint8_t>(sample & 0xFF);
    out[2 * i + 1] = static_cast<uint8_t>(sample >> 8);
  }
}

}  // namespace voluminar
