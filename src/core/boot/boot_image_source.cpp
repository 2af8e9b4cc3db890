#include "core/boot/boot_image_source.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "core/reader/image_sectors.h"

namespace voluminar {
namespace {

constexpr uint8_t kLocalImagePadding = 0xF6;

}  // namespace

BootImageSource::BootImageSource(const TCindervale& project, const TBootSetting& boot, uint32_t sourceLba)
    : path_(boot.ImageFile.empty() ? project.FDataFile : boot.ImageFile),
      local_(!boot.ImageFile.empty()),
      size_(static_cast<uint64_t>(std::max<int32_t>(boot.ImageSize, 0))),
      sourceLba_(sourceLba),
      file_(local_ ? std::make_unique<ImageSectors>(path_, SectorGeometry{}) : OpenedImageSectors(project)) {}

BootImageSource::~BootImageSource() = default;

void BootImageSource::Read(uint64_t first, uint64_t count, uint8_t* out) {
  if (local_) ReadLocal(first, count, out);
  else ReadFromImage(first, count, out);
}

void BootImageSource::ReadLocal(uint64_t first, uint64_t count, uint8_t* out) {
  const uint64_t begin = first * kLogicalBlock;
  const uint64_t wanted = begin < size_ ? std::min(size_ - begin, count * kLogicalBlock) : 0;
  const std::size_t got = file_->ReadRaw(begin, static_cast<std::size_t>(wanted), out);
  if (got < wanted)
    throw std::runtime_error("The boot image file \"" + path_ + "\" is shorter than when it was loaded.");
  std::memset(out + got, kLocalImagePadding, static_cast<std::size_t>(count * kLogicalBlock - got));
}

void BootImageSource::ReadFromImage(uint64_t first, uint64_t count, uint8_t* out) {
  if (file_->ReadBlocks(sourceLba_ + first, count, out) < count)
    throw std::runtime_error("The image \"" + path_ + "\" ends inside its boot image.");
}

}  // namespace voluminar
