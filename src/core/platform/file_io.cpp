/*
 * Wraps the system's close, read, write and copy calls so that callers deal in whole runs of
 * bytes: the loops resume after partial transfers and EINTR, and report real failures as
 * exceptions.
 */
#include "core/platform/file_io.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace voluminar {

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

int FileDescriptor::Close() {
  const int result = ::close(fd_);
  // Set even when close failed: Linux frees the number anyway, and a second close in the
  // destructor could hit a descriptor opened since.
  fd_ = -1;
  return result;
}

std::size_t ReadAt(int fd, uint64_t offset, uint8_t* out, std::size_t size, const std::string& name) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::system_error(errno, std::generic_category(), name);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void WriteAll(int fd, const uint8_t* data, std::size_t size, const std::string& name) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 sets no errno, so ENOSPC is supplied here.
    if (n <= 0) throw std::system_error(n < 0 ? errno : ENOSPC, std::generic_category(), name);
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

uint64_t KernelCopy(int from, uint64_t fromOffset, int to, uint64_t size, bool* unsupported,
                    const std::string& blamed) {
  *unsupported = false;
  auto offset = static_cast<off_t>(fromOffset);
  uint64_t copied = 0;
  while (copied < size) {
    const ssize_t n = ::copy_file_range(from, &offset, to, nullptr, static_cast<std::size_t>(size - copied), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const bool cannot = errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP;
      // Falling back is possible only while nothing has been copied; later the target's position
      // has moved, and a caller starting over would write those bytes twice.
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
