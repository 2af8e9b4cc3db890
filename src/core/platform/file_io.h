#pragma once
// File descriptors and the loops every reader and writer of whole byte runs needs: short
// reads and writes, EINTR, and copies the kernel makes between two files.

#include <cstddef>
#include <cstdint>
#include <string>

namespace voluminar {

// Owns a descriptor (or -1) and closes it.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }
  // Closes now, so that a failing close (a full disk on some file systems) is seen.
  int Close();

 private:
  int fd_;
};

// Reads from offset until size bytes or the end of the file; returns the bytes read.
// Failures throw std::system_error naming `name`.
std::size_t ReadAt(int fd, uint64_t offset, uint8_t* out, std::size_t size, const std::string& name);

// Writes every byte at the file position, or throws std::system_error naming `name` (a write
// that takes nothing counts as a full disk).
void WriteAll(int fd, const uint8_t* data, std::size_t size, const std::string& name);

// Copies up to size bytes of `from`, starting at fromOffset, to `to` at its file position,
// inside the kernel. Returns the bytes copied, fewer only when `from` ends. When the kernel
// cannot copy between these two files it copies nothing, returns 0 and sets *unsupported,
// and the caller copies through memory. Other failures throw std::system_error naming
// `blamed`.
uint64_t KernelCopy(int from, uint64_t fromOffset, int to, uint64_t size, bool* unsupported,
                    const std::string& blamed);

}  // namespace voluminar
