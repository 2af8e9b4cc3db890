#pragma once
// Where every structure of a data image lies, in 2048-byte blocks. Works on FNodes after
// FitNames and ShowPreparing: the root first, then every directory, then every file.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/model/cindervale.h"

namespace voluminar {

class RockRidgePlan;
struct DirectorySystemUse;

constexpr uint32_t kBlockSize = 2048;
constexpr uint32_t kSystemAreaBlocks = 16;
constexpr uint32_t kMaxPathTableDirectories = 0xFFFF;

enum class Tree { Iso = 0, Joliet = 1 };

inline TDirEntry& EntryOf(TDirRec& node, Tree tree) {
  return tree == Tree::Iso ? node.IsoEntry : node.JolietEntry;
}
inline const TDirEntry& EntryOf(const TDirRec& node, Tree tree) {
  return tree == Tree::Iso ? node.IsoEntry : node.JolietEntry;
}
inline const TDynaArray& NameOf(const TDirRec& node, Tree tree) {
  return tree == Tree::Iso ? node.IsoName : node.JolietName;
}
inline uint64_t BlocksFor(uint64_t bytes) { return (bytes + kBlockSize - 1) / kBlockSize; }
// A directory record: 33 bytes and the identifier, padded to an even length.
inline uint32_t RecordLength(std::size_t nameLength) {
  return static_cast<uint32_t>(33 + nameLength + (nameLength % 2 == 0 ? 1 : 0));
}

// The quantities of one layout.
struct ImageLayout {
  uint32_t descriptors = 3;  // D: primary, (boot record,) supplementary, terminator
  uint32_t udfAreaBlocks = 0;      // R
  uint32_t bootBlocks = 0;         // B: catalog and boot image
  uint32_t isoPathTableBytes = 0;  // Pi
  uint32_t jolietPathTableBytes = 0;  // Pj
  uint32_t isoDirBlocks = 0;       // Ci
  uint32_t jolietDirBlocks = 0;    // Cj
  uint32_t udfEntryBlocks = 0;     // U
  // The Rock Ridge areas of the ISO directories; nullptr without Rock Ridge. Their
  // continuation blocks count in isoDirBlocks.
  std::shared_ptr<RockRidgePlan> rockRidge;
  // For each catalog entry, the default one first: the file of the tree that holds its boot
  // image, or nullptr where the image has blocks of its own after the catalog.
  std::vector<const TDirRec*> bootTreeFiles;

  uint32_t IsoPathTableLba() const { return kSystemAreaBlocks + descriptors + udfAreaBlocks + bootBlocks; }
  uint32_t JolietPathTableLba() const { return IsoPathTableLba() + PathTableBlocks(isoPathTableBytes); }
  uint32_t FirstDirectoryLba() const { return JolietPathTableLba() + PathTableBlocks(jolietPathTableBytes); }
  static uint32_t PathTableBlocks(uint32_t bytes) { return static_cast<uint32_t>(BlocksFor(bytes)); }
};

// Directory records of a node: one for a folder, one per extent for a file.
uint64_t RecordCount(const TDirRec& node);
uint32_t PathTableSize(const TCindervale& project, Tree tree);
// systemUse: the Rock Ridge areas of the directory's ISO records, nullptr without.
uint32_t DirExtentSize(const TDirRec& directory, Tree tree, const DirectorySystemUse* systemUse = nullptr);
void SizeDirectories(TCindervale& project, const RockRidgePlan* rockRidge = nullptr);
// rockRidge: its continuation blocks follow each ISO directory extent.
uint32_t DirBlocks(const TCindervale& project, Tree tree, const RockRidgePlan* rockRidge = nullptr);
uint64_t CountFileBlocks(const TCindervale& project);
void LayoutExtents(TCindervale& project, uint32_t firstDirectoryLba, RockRidgePlan* rockRidge = nullptr);
void RestoreExtents(TCindervale& project);
// Directories at the front of FNodes (valid once sorted).
uint32_t CountLeadingDirectories(const TCindervale& project);

// Runs the whole layout and fills the descriptors' path table and root record fields.
ImageLayout LayOutImage(TCindervale& project);

}  // namespace voluminar
