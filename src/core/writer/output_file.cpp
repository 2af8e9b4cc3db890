#include "core/writer/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace voluminar {
OutputFile::OutputFile(std::string path) : path_(std::move(path)), buffer_(new uint8_t[kBufferSize]) {
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) Fail(errno);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

void OutputFile::Fail(int error) const {
  throw std::system_error(error, std::generic_category(), path_);
}

void OutputFile::WriteOut(const uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd_, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) Fail(written < 0 ? errno : ENOSPC);
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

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

void OutputFile::Seek(uint64_t position) {
  Flush();
  if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) Fail(errno);
  position_ = position;
}

void OutputFile::Close() {
  Flush();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail(errno);
}

}  // namespace voluminar
