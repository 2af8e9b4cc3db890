/*
 * Loops over copy_file_range, which may move fewer bytes than asked, until size is reached or the
 * source ends.
 */
#include "core/platform/kernel_copy.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace voluminar {

uint64_t KernelCopy(int from, uint64_t fromOffset, int to, uint64_t size, bool* unsupported,
                    const std::string& blamed) {
  *unsupported = false;
  auto offset = static_cast<off_t>(fromOffset);
  uint64_t copied = 0;
  while (copied < size) {
    // Passing &offset leaves the source's own file position alone while the call advances offset;
    // the null makes the target's file position move instead.
    const ssize_t n = ::copy_file_range(from, &offset, to, nullptr, static_cast<std::size_t>(size - copied), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const bool cannot = errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP;
      if (cannot && copied == 0) {
        *unsupported = true;
        return 0;
      }
      throw std::system_error(errno, std::generic_category(), blamed);
    }
    if (n == 0) break;
    copied += static_cast<uint64_t>(n);
  }
  return copied;
}

}  // namespace voluminar
