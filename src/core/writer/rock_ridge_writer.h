#pragma once
// Rock Ridge system use areas of the ISO 9660 directory records: SP and ER on the root's ".",
// PX and TF on every record, NM, SL and PN where they apply, and CE continuation areas for
// what does not fit a record. Made once per save, before the layout places anything, since
// they change the size of every ISO directory extent.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/model/cindervale.h"

namespace voluminar {

// What follows the identifier (and its padding byte) of one directory record.
struct RecordSystemUse {
  std::vector<uint8_t> bytes;     // even length, so the record's stays even
  int32_t continuationAt = -1;    // where a CE entry starts in bytes, -1 without one
};

// ".", "..", then one per record of each child in chain order (a file in several extents has
// one per extent), and the directory's continuation areas. These go in whole blocks right
// after the directory's own extent: readers that take the image in one pass meet them
// before anything the records describe.
struct DirectorySystemUse {
  std::vector<RecordSystemUse> records;
  std::vector<uint8_t> continuation;  // no area crosses a block boundary
  // Where CE entries inside the continuation areas start (chained areas of long links).
  std::vector<std::size_t> chainedContinuations;

  uint32_t ContinuationBlocks() const;
  // Gives the continuation blocks their place: every CE entry then names its true block.
  void Locate(uint32_t firstContinuationBlock);
};

struct RockRidgePlan {
  // One per directory, in FNodes order.
  std::vector<DirectorySystemUse> directories;
};

// FNodes must be sorted, directories first.
std::shared_ptr<RockRidgePlan> PlanRockRidge(const TCindervale& project);

}  // namespace voluminar
