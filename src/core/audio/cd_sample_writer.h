#pragma once
// Float samples (full scale ±1) as the 16-bit little-endian samples of CD audio. Samples that
// hold more than 16 bits get TPDF dither, from a generator of fixed seed: the same file gives
// the same bytes at every save.

#include <cstddef>
#include <cstdint>

namespace voluminar {

class CdSampleWriter {
 public:
  explicit CdSampleWriter(bool dither) : dither_(dither) {}

  // count samples of in as 2 * count bytes into out.
  void Write(const float* in, std::size_t count, uint8_t* out);

 private:
  // One step of a 32-bit xorshift: uniform, fast, and the same on every machine.
  uint32_t Next();

  bool dither_;
  uint32_t state_ = 0x9E3779B9u;
};

}  // namespace voluminar
