/*
 * Keeps the one list of accepted extensions and looks a given one up by exact comparison: ".wav"
 * is found, while "wav" and ".WAV" are not.
 */
#include "core/audio/track_kinds.h"

#include <algorithm>

namespace voluminar {

const std::vector<std::string>& TrackFileExtensions() {
  static const std::vector<std::string> kExtensions = {".wav",  ".flac", ".ogg", ".oga", ".opus",
                                                       ".aiff", ".aif",  ".aifc", ".mp3"};
  return kExtensions;
}

bool IsTrackFileExtension(const std::string& lowerExtension) {
  const std::vector<std::string>& known = TrackFileExtensions();
  return std::find(known.begin(), known.end(), lowerExtension) != known.end();
}

}  // namespace voluminar
