#include "core/writer/output_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "core/platform/file_io.h"

namespace voluminar {

OutputFile::OutputFile(std::string path)
    : path_(std::move(path)), file_(path_), fd_(file_.Descriptor()), buffer_(new uint8_t[kBufferSize]) {}

void OutputFile::Fail(int error) const {
  throw std::system_error(error, std::generic_category(), path_);
}

void OutputFile::WriteOut(const uint8_t* data, std::size_t size) { WriteAll(fd_, data, size, path_); }

void OutputFile::Flush() {
  if (buffered_ == 0) return;
  WriteOut(buffer_.get(), buffered_);
  buffered_ = 0;
}

uint8_t* OutputFile::Claim(std::size_t size) {
  if (size > kBufferSize) throw std::length_error("OutputFile::Claim beyond its buffer");
  if (kBufferSize - buffered_ < size) Flush();
  return buffer_.get() + buffered_;
}

void OutputFile::Commit(std::size_t size) {
  buffered_ += size;
  position_ += size;
  length_ = std::max(length_, position_);
}

void OutputFile::Write(const void* data, std::size_t size) {
  if (size == 0) return;  // an empty buffer's data() may be null, which memcpy must not get
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (size >= kBufferSize) {
    Flush();
    WriteOut(bytes, size);
    Commit(0);
    position_ += size;
    length_ = std::max(length_, position_);
    return;
  }
  std::memcpy(Claim(size), bytes, size);
  Commit(size);
}

void OutputFile::WriteZeros(std::size_t size) {
  while (size > 0) {
    const std::size_t chunk = std::min(size, kBufferSize);
    std::memset(Claim(chunk), 0, chunk);
    Commit(chunk);
    size -= chunk;
  }
}

void OutputFile::PadToBlock() {
  const std::size_t rest = static_cast<std::size_t>(position_ % 2048);
  if (rest != 0) WriteZeros(2048 - rest);
}

uint64_t OutputFile::CopyFrom(int sourceFd, uint64_t sourceOffset, uint64_t size, const std::string& sourceName) {
  // Appending from the middle of a page makes the kernel zero and merge page halves on every
  // step of its copy, so the bytes up to the next page boundary go through the buffer.
  constexpr uint64_t kPage = 4096;
  const uint64_t head = std::min(size, (kPage - position_ % kPage) % kPage);
  uint64_t copied = CopyThroughBuffer(sourceFd, sourceOffset, head, sourceName);
  if (copied < head) return copied;

  // Small files are cheaper gathered in the buffer than flushed around one system call each.
  constexpr uint64_t kKernelCopyMinimum = 256u << 10;
  if (kernelCopy_ && size - copied >= kKernelCopyMinimum) {
    Flush();
    bool unsupported = false;
    const uint64_t moved = KernelCopy(sourceFd, sourceOffset + copied, fd_, size - copied, &unsupported, path_);
    copied += moved;
    position_ += moved;
    length_ = std::max(length_, position_);
    if (!unsupported) return copied;
    kernelCopy_ = false;  // not between these files: through memory from now on
  }
  return copied + CopyThroughBuffer(sourceFd, sourceOffset + copied, size - copied, sourceName);
}

uint64_t OutputFile::CopyThroughBuffer(int sourceFd, uint64_t sourceOffset, uint64_t size,
                                       const std::string& sourceName) {
  uint64_t copied = 0;
  while (copied < size) {
    // Chunks end on the buffer's boundaries in the file, so full buffers go out aligned.
    const uint64_t toBoundary = kBufferSize - position_ % kBufferSize;
    const auto want = static_cast<std::size_t>(std::min<uint64_t>(size - copied, toBoundary));
    const std::size_t got = ReadAt(sourceFd, sourceOffset + copied, Claim(want), want, sourceName);
    Commit(got);
    copied += got;
    if (got < want) break;
  }
  return copied;
}

void OutputFile::Seek(uint64_t position) {
  Flush();
  if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) Fail(errno);
  position_ = position;
}

void OutputFile::Close() {
  if (fd_ < 0) return;
  Flush();
  fd_ = -1;
  file_.Close();
}

void OutputFile::Publish() {
  Close();
  file_.Commit();
}

}  // namespace voluminar
