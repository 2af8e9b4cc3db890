#pragma once
// What an extracted file keeps of its Rock Ridge fields: permissions, times, and symbolic
// links made as links.

#include <string>

#include "core/model/rock_ridge.h"

namespace voluminar {

// What extraction does with a node of this kind.
enum class PosixKind { kData, kLink, kLeftOut };
// Regular files and folders carry data; links are made as links; devices, fifos and sockets
// are left out.
PosixKind PosixKindOf(const TRockRidge* fields);

// The permissions an extracted file gets: the nine bits and sticky, never set-user-id or
// set-group-id.
unsigned ExtractedPermissions(uint32_t mode);

// Gives the open file or folder fd the node's permissions (when PX said them) and its
// modify and access times (when TF said them). Returns 0 or the errno of what failed.
int ApplyPosixAttributes(int fd, const TRockRidge& fields);

// Makes a symbolic link name -> target inside the open folder, replacing a file or link that
// stands there (never a folder, never written through). The target is stored as it is and
// never followed. Returns 0 or the errno of what failed.
int MakeSymlink(int folderFd, const std::string& name, const TRockRidge& fields);

}  // namespace voluminar
