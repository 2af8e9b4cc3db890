// Rock Ridge fields given to extracted files.

#include "core/reader/rock_ridge_extract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace voluminar {
namespace {

timespec TimeSpec(bool known, const RockRidgeTime& time) {
  timespec stamp{};
  // UTIME_OMIT leaves that timestamp as it is, so a lone modify time does not disturb the access
  // time.
  if (!known) {
    stamp.tv_nsec = UTIME_OMIT;
    return stamp;
  }
  stamp.tv_sec = static_cast<time_t>(time.seconds);
  // A count of a full second or more would make the whole time call fail, so it becomes 0 and the
  // seconds are still used.
  stamp.tv_nsec = static_cast<long>(time.nanoseconds < 1'000'000'000u ? time.nanoseconds : 0);
  return stamp;
}

}  // namespace

PosixKind PosixKindOf(const TRockRidge* fields) {
  // Mode 0 is taken as no recorded mode, so such a node is extracted as plain data.
  if (!fields || fields->Mode == 0) return PosixKind::kData;
  switch (fields->Mode & 0170000u) {
    case 0100000u:
    case 0040000u: return PosixKind::kData;
    case 0120000u: return PosixKind::kLink;
    default: return PosixKind::kLeftOut;
  }
}

// For example 0104755, a set-user-id program, gives 0755.
unsigned ExtractedPermissions(uint32_t mode) { return mode & 01777u; }

int ApplyPosixAttributes(int fd, const TRockRidge& fields) {
  int failure = 0;
  if (fields.Mode != 0 && ::fchmod(fd, ExtractedPermissions(fields.Mode)) != 0) failure = errno;
  if (fields.HasModified || fields.HasAccessed) {
    const timespec times[2] = {TimeSpec(fields.HasAccessed, fields.Accessed), TimeSpec(fields.HasModified, fields.Modified)};
    if (::futimens(fd, times) != 0 && failure == 0) failure = errno;
  }
  return failure;
}

int MakeSymlink(int folderFd, const std::string& name, const TRockRidge& fields) {
  // Made under a name of its own and renamed over the final one: whatever stood there is
  // replaced whole, and a folder there makes the rename fail rather than be entered.
  std::string temporary;
  for (int attempt = 0;; ++attempt) {
    temporary = ".link-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    if (::symlinkat(fields.SymlinkTarget.c_str(), folderFd, temporary.c_str()) == 0) break;
    // Only a taken name is worth another try; after 101 taken names EEXIST is returned.
    if (errno != EEXIST || attempt >= 100) return errno;
  }
  struct stat standing {};
  // Links are not followed here: a link to a folder counts as a link and is replaced, while a real
  // folder gives EISDIR.
  if (::fstatat(folderFd, name.c_str(), &standing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(standing.st_mode)) {
    ::unlinkat(folderFd, temporary.c_str(), 0);
    return EISDIR;
  }
  if (::renameat(folderFd, temporary.c_str(), folderFd, name.c_str()) != 0) {
    const int error = errno;
    ::unlinkat(folderFd, temporary.c_str(), 0);
    return error;
  }
  if (fields.HasModified || fields.HasAccessed) {
    // Access time comes first in the array, as the call expects; the no-follow flag below dates
    // the link, not its target.
    const timespec times[2] = {TimeSpec(fields.HasAccessed, fields.Accessed), TimeSpec(fields.HasModified, fields.Modified)};
    ::utimensat(folderFd, name.c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
  return 0;
}

}  // namespace voluminar
