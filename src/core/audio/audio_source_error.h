#pragma once

#include <stdexcept>

namespace voluminar {

// A track's WAV or MP3 file that cannot be used; what() is the box the person sees, naming
// the file.
class AudioSourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace voluminar
