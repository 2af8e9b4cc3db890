#pragma once
// Writing a data project as an image.

#include <string>

#include "core/model/cindervale.h"

namespace voluminar {

// The files a save writes, and those it replaces when it saves over the opened image.
struct SaveTargets {
  bool plainImage = true;   // .iso; otherwise .bin + .cue
  bool inPlace = false;     // the target is the opened image
  std::string imageFile;    // .iso, or the .cue of a pair
  std::string dataFile;     // the .bin of a pair
  std::string finalImageFile;  // names the files take at the end of an in-place save
  std::string finalDataFile;
};

SaveTargets ChooseSaveTargets(const TCindervale& project, const std::string& targetName);

}  // namespace voluminar
