#pragma once
// The file of the project's tree that holds a boot entry's image, when one does. The catalog
// then points at that file's data, as mkisofs-style tools do, so the image holds the boot
// image once, as a file every reader and editor sees, rather than a hidden second copy that
// editors such as xorriso refuse to carry over.

#include <cstdint>

#include "core/model/cindervale.h"

namespace voluminar {

// A local file of the tree that is boot's image file (the same inode, whatever the spelling),
// or a file of the opened image whose data starts at sourceLba, where an entry carried from
// it lay. Either must hold the boot image's bytes as they are: the same size, stored plainly
// in one extent. nullptr when no file of the tree is the boot image. Call before the layout
// gives the files their new extents.
const TDirRec* BootTreeFile(const TCindervale& project, const TBootSetting& boot, uint32_t sourceLba);

}  // namespace voluminar
