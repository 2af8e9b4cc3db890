#pragma once
// What a backup says of the blocks it filled in place of unreadable ones: their LBAs, and the
// files and folders of the finished image's tree (ISO 9660, Joliet or UDF, as the image reader
// takes it) whose data or records lie there.

#include <string>
#include <vector>

#include "core/backup/read_error_policy.h"

namespace voluminar {

// Paths ("/" + names joined by "/", a folder's ending in "/") of each range's owners, in tree
// order; ranges ascend and do not overlap. Empty lists throughout when the image's tree
// cannot be read.
struct BlockOwners {
  bool treeRead = false;
  std::vector<std::vector<std::string>> paths;  // one list per range
};
BlockOwners OwnersOfBlocks(const std::string& image, const std::vector<LbaRange>& ranges);

// "Unreadable blocks were filled: LBA 17-37 (/DOCS/A.TXT, /DOCS/B.TXT); LBA 400 (no file)."
std::string FilledBlocksReport(const std::vector<LbaRange>& ranges, const BlockOwners& owners);

}  // namespace voluminar
