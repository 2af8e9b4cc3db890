#pragma once
// Which files a save writes, named as the person spelled them.

#include <string>

#include "core/model/cindervale.h"

namespace voluminar {

// The files a save writes; each replaces what stands at its name only once the save is whole.
struct SaveTargets {
  bool plainImage = true;  // .iso; otherwise .bin + .cue
  bool inPlace = false;    // the save replaces the opened image's own files
  std::string imageFile;   // the .iso, or the .cue of a pair
  std::string dataFile;    // the .bin of a pair; empty for a plain image
};

// Why no image can be saved under targetName (empty, or naming a folder), as the error box
// says it; "" when one can.
std::string OutputNameProblem(const std::string& targetName);
// Why the save cannot write one of its files: what stands there is a folder, a device, a
// pipe or a socket, or the name lies in a folder of devices (/dev/null.bin); "" when it can.
std::string OutputFileProblem(const std::string& path);

// True when a and b name one file: the same file where both exist, else the same absolute
// path. An empty name is no file.
bool SameFile(const std::string& a, const std::string& b);

// The extension, compared without case, chooses the container: ".iso" is a plain image,
// anything else a .bin + .cue pair. Names keep the given spelling; the other file of a pair
// takes the given extension's case when that is all upper case (DISC.CUE gives DISC.BIN).
SaveTargets ChooseSaveTargets(const TCindervale& project, const std::string& targetName);

}  // namespace voluminar
