#pragma once
// A sound file read by libsndfile (WAV of any sample kind, AIFF, FLAC, Ogg Vorbis, Opus): what
// it holds and its samples as floats, every channel of a frame together.

#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/platform/file_io.h"

namespace voluminar {

class SoundFile {
 public:
  // Opens fileName; throws AudioSourceError naming it, with libsndfile's reason, when it cannot
  // be read as sound, or when what its header says cannot be made CD audio.
  explicit SoundFile(const std::string& fileName);
  ~SoundFile();
  SoundFile(const SoundFile&) = delete;
  SoundFile& operator=(const SoundFile&) = delete;

  uint64_t Frames() const { return static_cast<uint64_t>(info_.frames); }
  int Rate() const { return info_.samplerate; }
  int Channels() const { return info_.channels; }
  // True when the samples hold more than 16 bits (24-bit, 32-bit, float, lossy decoders):
  // bringing them to 16 bits takes dither.
  bool WiderThan16Bits() const;
  // The speaker of each channel: from the file's own map, else the usual order of its kind.
  std::vector<int> ChannelMap() const;

  // The next frames into out (frames * Channels() floats, full scale ±1); returns the frames
  // read, 0 at the end. Throws AudioSourceError when the file cannot be read further.
  std::size_t Read(float* out, std::size_t frames);

  // CD audio frames (44,100 a second) the file's frames become: exact, rounded up.
  uint64_t CdFrames() const;

 private:
  struct Closer {
    void operator()(SNDFILE* sound) const { sf_close(sound); }
  };

  std::string fileName_;
  FileDescriptor file_;
  SF_INFO info_{};
  std::unique_ptr<SNDFILE, Closer> sound_;
};

}  // namespace voluminar
