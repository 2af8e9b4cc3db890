#pragma once
// The POSIX side of a node: what Rock Ridge records carry beside the ISO 9660 record.

#include <cstdint>
#include <string>

namespace voluminar {

struct RockRidgeTime {
  int64_t seconds = 0;      // since 1970-01-01 00:00 UTC
  uint32_t nanoseconds = 0;
};

struct TRockRidge {
  std::string Name;           // NM: the node's name, bytes as stored (up to 255)
  uint32_t Mode = 0;          // PX: st_mode with its file type bits (S_IFREG, S_IFDIR, S_IFLNK, ...)
  uint32_t Links = 1;         // PX: st_nlink
  uint32_t Uid = 0;           // PX: st_uid
  uint32_t Gid = 0;           // PX: st_gid
  uint32_t Inode = 0;         // PX: serial number (RRIP 1.12), 0 when absent
  bool HasModified = false;   // TF: which times are known
  bool HasAccessed = false;
  bool HasAttributes = false;
  RockRidgeTime Modified;
  RockRidgeTime Accessed;
  RockRidgeTime Attributes;   // st_ctime
  std::string SymlinkTarget;  // SL, as a path ("../lib/x", "/abs/y"); empty unless a link
  bool HasDevice = false;     // PN
  uint64_t Device = 0;        // dev_t: high 32 bits and low 32 bits of PN

  bool IsSymlink() const { return (Mode & 0170000u) == 0120000u; }
};

}  // namespace voluminar
