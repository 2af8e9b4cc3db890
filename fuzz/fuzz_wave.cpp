// WAV files come from anywhere: whatever their chunk sizes say, the layout found must lie
// inside the file, and anything else must end in a refusal, never outside a buffer, in an
// overflow, in a long walk or in a leak.
//
// Seeds in corpus/wave/, made by sox from "-n synth 0.01 sine 440":
//   plain.wav       -r 44100 -c 2 -b 16: the 44-byte header
//   comment.wav     plain.wav with a LIST chunk (INFO: ISFT, ICMT) put in by hand before the data
//   extensible.wav  -b 24: WAVE_FORMAT_EXTENSIBLE
//   mono8.wav       -c 1 -b 8
//   float.wav       -e floating-point -b 32: a fact chunk

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/audio/audio_source_error.h"
#include "core/audio/wave_file.h"
#include "core/platform/file_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  voluminar::FileDescriptor file(memfd_create("in.wav", MFD_CLOEXEC));
  if (file.Get() < 0) return 0;
  voluminar::WriteAll(file.Get(), data, size, "in.wav");
  try {
    const voluminar::WaveInfo info = voluminar::ReadWaveLayout(file.Get(), "in.wav");
    if (info.dataOffset > size || info.dataSize > size - info.dataOffset) std::abort();
  } catch (const voluminar::AudioSourceError&) {
  }
  return 0;
}
