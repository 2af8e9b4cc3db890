#include "core/reader/image_sectors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "core/platform/file_io.h"

namespace voluminar {

ImageSectors::ImageSectors(const std::string& path, SectorGeometry geometry) : path_(path), geometry_(geometry) {
  if (geometry_.sectorSize == 0) geometry_.sectorSize = kLogicalBlock;
  if (geometry_.userDataOffset >= geometry_.sectorSize) geometry_.userDataOffset = 0;
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), path);
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    const int error = errno;
    ::close(fd_);
    throw std::system_error(error, std::generic_category(), path);
  }
  fileSize_ = static_cast<uint64_t>(st.st_size);
}

ImageSectors::~ImageSectors() { ::close(fd_); }

std::size_t ImageSectors::ReadRaw(uint64_t offset, std::size_t size, uint8_t* out) {
  return ReadAt(fd_, offset, out, size, path_);
}

std::optional<uint64_t> ImageSectors::PlainBlockOffset(uint64_t block) const {
  if (geometry_.sectorSize != kLogicalBlock || geometry_.userDataOffset != 0) return std::nullopt;
  return (block + static_cast<uint64_t>(geometry_.trackOffset)) * kLogicalBlock;
}

uint64_t ImageSectors::ReadSectors(uint64_t first, uint64_t count, uint8_t* out) {
  const uint64_t sectorSize = geometry_.sectorSize;
  const uint64_t available = first < SectorCount() ? std::min(count, SectorCount() - first) : 0;
  std::memset(out + available * kLogicalBlock, 0, (count - available) * kLogicalBlock);
  if (available == 0) return 0;
  if (sectorSize == kLogicalBlock && geometry_.userDataOffset == 0) {
    ReadRaw(first * sectorSize, available * kLogicalBlock, out);
    return available;
  }
  // Raw sectors: read a run of them, then gather each sector's 2048 user bytes.
  const std::size_t take = std::min<std::size_t>(kLogicalBlock, sectorSize - geometry_.userDataOffset);
  std::vector<uint8_t> raw(static_cast<std::size_t>(std::min<uint64_t>(available, 256) * sectorSize));
  for (uint64_t done = 0; done < available;) {
    const uint64_t run = std::min<uint64_t>(available - done, 256);
    ReadRaw((first + done) * sectorSize, static_cast<std::size_t>(run * sectorSize), raw.data());
    for (uint64_t s = 0; s < run; ++s) {
      uint8_t* block = out + (done + s) * kLogicalBlock;
      std::memcpy(block, raw.data() + s * sectorSize + geometry_.userDataOffset, take);
      std::memset(block + take, 0, kLogicalBlock - take);
    }
    done += run;
  }
  return available;
}

}  // namespace voluminar
