#pragma once
// Reading small pieces at scattered offsets of a file through one block-sized buffer, so that
// a scan which looks at every byte costs a read per block, not a system call per byte.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace voluminar {

class FileWindow {
 public:
  // fd stays the caller's; name goes into the std::system_error of a failed read.
  FileWindow(int fd, uint64_t fileSize, std::string name);

  uint64_t FileSize() const { return fileSize_; }
  // Copies up to size bytes (at most a quarter of the window) from offset; fewer where the
  // file ends. Throws std::system_error when the file cannot be read.
  std::size_t Read(uint64_t offset, uint8_t* out, std::size_t size);
  // The big-endian 32-bit value at offset; false when fewer than 4 bytes are left there.
  bool BigEndian32(uint64_t offset, uint32_t& value);
  // The little-endian 32-bit value at offset; false when fewer than 4 bytes are left there.
  bool LittleEndian32(uint64_t offset, uint32_t& value);
  // True each time the window has moved on by a whole block (a point to let the window
  // system breathe during a long scan).
  bool TakeRefill();

 private:
  void Load(uint64_t offset);

  int fd_;
  uint64_t fileSize_;
  std::string name_;
  std::vector<uint8_t> buffer_;
  uint64_t start_ = 0;  // file offset of buffer_[0]
  std::size_t held_ = 0;
  bool refilled_ = false;
};

}  // namespace voluminar
