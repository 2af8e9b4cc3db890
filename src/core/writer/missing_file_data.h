#pragma once
// Files of an opened image whose bytes lie past where the image file ends (a download or a
// copy cut short): their tree was read, so they list, but a save has nothing to copy for them.

#include <cstdint>
#include <string>
#include <vector>

namespace voluminar {

class TCindervale;

struct MissingFileData {
  std::string path;      // in the image, as its Joliet names read
  uint64_t firstLba = 0;  // the file's blocks the image does not hold
  uint64_t lastLba = 0;
};

// Such files in tree order; empty when the project's files are all there (or none comes
// from an image).
std::vector<MissingFileData> FindMissingFileData(const TCindervale& project);

// "/DOCS/A.TXT (LBA 40-59), /B.BIN (LBA 60)", the first twenty, then how many more.
std::string MissingFileDataText(const std::vector<MissingFileData>& files);

}  // namespace voluminar
