#include "core/audio/file_window.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "core/platform/file_io.h"

namespace voluminar {
namespace {

constexpr std::size_t kWindowBytes = 64 * 1024;
// Kept in front of the offset a reload starts from, so a scan that looks ahead a frame and
// then steps back one byte stays inside the window.
constexpr std::size_t kBehind = 8 * 1024;

}  // namespace

FileWindow::FileWindow(int fd, uint64_t fileSize, std::string name)
    : fd_(fd), fileSize_(fileSize), name_(std::move(name)), buffer_(kWindowBytes) {}

void FileWindow::Load(uint64_t offset) {
  start_ = offset - std::min<uint64_t>(offset, kBehind);
  held_ = ReadAt(fd_, start_, buffer_.data(), buffer_.size(), name_);
  refilled_ = true;
}

std::size_t FileWindow::Read(uint64_t offset, uint8_t* out, std::size_t size) {
  if (size > kWindowBytes / 4) throw std::logic_error("FileWindow read larger than its window");
  if (offset >= fileSize_) return 0;
  size = static_cast<std::size_t>(std::min<uint64_t>(size, fileSize_ - offset));
  if (offset < start_ || offset + size > start_ + held_) Load(offset);
  if (offset < start_ || offset >= start_ + held_) return 0;  // the file is shorter than it was
  const std::size_t at = static_cast<std::size_t>(offset - start_);
  size = std::min(size, held_ - at);
  std::memcpy(out, buffer_.data() + at, size);
  return size;
}

bool FileWindow::BigEndian32(uint64_t offset, uint32_t& value) {
  uint8_t b[4];
  if (Read(offset, b, 4) != 4) return false;
  value = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
  return true;
}

bool FileWindow::LittleEndian32(uint64_t offset, uint32_t& value) {
  uint8_t b[4];
  if (Read(offset, b, 4) != 4) return false;
  value = (uint32_t{b[3]} << 24) | (uint32_t{b[2]} << 16) | (uint32_t{b[1]} << 8) | b[0];
  return true;
}

bool FileWindow::TakeRefill() {
  return std::exchange(refilled_, false);
}

}  // namespace voluminar
