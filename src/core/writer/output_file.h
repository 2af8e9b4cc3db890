#pragma once
// A file of a save being written: buffered, and every write writes all its bytes or throws
// std::system_error naming the file, so a full disk or a file-size limit ends the save. The
// bytes go to a temporary beside the final name (ReplacingFile), which they replace only on
// Publish; an OutputFile destroyed before that leaves the final name as it was.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/platform/replacing_file.h"

namespace voluminar {

class OutputFile {
 public:
  // Small enough to stay in the processor's cache between a read and its write: larger
  // writes measured slower on Linux, 4 MiB ones at twice the time.
  static constexpr std::size_t kBufferSize = 128 << 10;

  // Creates the temporary for path; throws std::system_error as ReplacingFile does.
  explicit OutputFile(std::string path);
  ~OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::string& Path() const { return path_; }
  // Bytes in the file once everything written so far is flushed.
  uint64_t Length() const { return length_; }
  uint64_t Position() const { return position_; }
  // The temporary's descriptor until Close, for writers that put bytes at fixed places with
  // pwrite beside the buffered stream (never where it has bytes buffered); -1 once closed.
  int Descriptor() const { return fd_; }

  void Write(const void* data, std::size_t size);
  void WriteZeros(std::size_t size);
  // Pads with zeros to the next multiple of 2048.
  void PadToBlock();
  // Room for size bytes (at most kBufferSize) in the buffer, to be filled in place and then
  // committed.
  uint8_t* Claim(std::size_t size);
  void Commit(std::size_t size);
  // Appends size bytes of another file from sourceOffset on, inside the kernel where it can
  // copy between the two files. Returns the bytes copied: fewer only when the source ends.
  // A failed read names sourceName.
  uint64_t CopyFrom(int sourceFd, uint64_t sourceOffset, uint64_t size, const std::string& sourceName);
  void Seek(uint64_t position);
  // Writes out what is buffered and closes the temporary; it replaces nothing yet.
  void Close();
  // Closes if still open, then renames the file over its final name.
  void Publish();

 private:
  void Flush();
  void WriteOut(const uint8_t* data, std::size_t size);
  uint64_t CopyThroughBuffer(int sourceFd, uint64_t sourceOffset, uint64_t size, const std::string& sourceName);
  [[noreturn]] void Fail(int error) const;

  std::string path_;
  ReplacingFile file_;
  int fd_ = -1;  // file_'s, until closed
  std::unique_ptr<uint8_t[]> buffer_;
  std::size_t buffered_ = 0;
  uint64_t position_ = 0;  // where the next byte goes
  uint64_t length_ = 0;
  bool kernelCopy_ = true;
};

}  // namespace voluminar
