#pragma once
// The trees the reader checks turn into images, with the names each tree must get on disc.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/temp_tree.h"

namespace voluminar::test {

constexpr int64_t kFolder = -1;

struct TreeEntry {
  std::string source;  // path under the source folder, '/'-separated
  int64_t size;        // bytes, or kFolder
  std::string iso;     // name in the ISO 9660 tree; empty: the source name with a-z upper-cased
  std::string joliet;  // name in the Joliet tree; empty: the source name
};

struct ImageCase {
  std::string label;
  int isoLevel = 1;
  bool jolietLong = false;
  bool joliet = true;
  bool volumeTexts = true;         // the texts of kVolumeTexts on the command line; else the defaults
  std::vector<std::string> paths;  // PATH arguments under the source folder; "" adds its contents
  std::vector<TreeEntry> entries;
  std::optional<int64_t> blocks;   // the image's size when it is known in advance
};

const std::vector<ImageCase>& ImageCases();
// Test names and failure messages show a case by its label.
inline void PrintTo(const ImageCase& imageCase, std::ostream* out) { *out << imageCase.label; }

// Deterministic bytes that differ from file to file, so data read from a wrong extent shows.
std::string ContentOf(const std::string& source, int64_t size);

// Makes the entries of the case in the folder "src" of the tree and returns that folder.
std::filesystem::path BuildSourceTree(const ImageCase& imageCase, TempTree& tree);

// The PATH arguments of the case, for a source tree made under folder.
std::vector<std::string> PathArguments(const ImageCase& imageCase, const std::filesystem::path& folder);

}  // namespace voluminar::test
