/*
 * Turns block and sector numbers into byte offsets of the image file and reads there through one
 * descriptor, either borrowed from an image opened elsewhere or belonging to one this object owns.
 * Geometry and file size are settled at construction, and the bounds of sector reads rest on both.
 * ReadSectors hands out user data from this file alone and zeroes what is missing, while
 * ReadInSector hands out raw sector bytes and turns to the later tracks' files past this one's
 * end. OpenedImageSectors registers those tracks before it hands the reader out.
 */
#include "core/reader/image_sectors.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "core/model/cindervale.h"
#include "core/platform/file_io.h"
#include "core/reader/opened_image.h"

namespace voluminar {
namespace {

// SectorCount divides by the sector size, so zero cannot stay. A data offset at or past the
// sector's end would make ReadSectors' subtraction wrap, so 2048 in a 2048-byte sector becomes 0.
SectorGeometry Sane(SectorGeometry geometry) {
  if (geometry.sectorSize == 0) geometry.sectorSize = kLogicalBlock;
  if (geometry.userDataOffset >= geometry.sectorSize) geometry.userDataOffset = 0;
  return geometry;
}

}  // namespace

ImageSectors::ImageSectors(const OpenedImage& file, SectorGeometry geometry)
    : path_(file.Path()), geometry_(Sane(geometry)), fd_(file.Descriptor()) {
  TakeSize();
}

// owned_ is declared before fd_, so the file is open by the time its descriptor is taken;
// reordering the members would break this.
ImageSectors::ImageSectors(const std::string& path, SectorGeometry geometry)
    : owned_(std::make_unique<OpenedImage>(path)), path_(path), geometry_(Sane(geometry)), fd_(owned_->Descriptor()) {
  TakeSize();
}

// Defined here because OpenedImage is only declared in the header, and the unique_ptrs need the
// whole type to delete it.
ImageSectors::~ImageSectors() = default;

// The size now, not when the file was opened: what a read can find is what is there.
void ImageSectors::TakeSize() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throw std::system_error(errno, std::generic_category(), path_);
  fileSize_ = static_cast<uint64_t>(st.st_size);
}

std::unique_ptr<ImageSectors> OpenedImageSectors(const TCindervale& project) {
  const OpenedImage* file = project.OpenedFile();
  if (!file) throw std::runtime_error("The image the files come from is not open.");
  auto sectors = std::make_unique<ImageSectors>(*file, project.Geometry());
  // Tracks after a first data track counting from block 0 start where the ones before them
  // end, gaps included; those in files of their own are read from there.
  if (project.FDataTrack == 0 && project.Geometry().trackOffset == 0) {
    // Disc block where the current track starts. After a first track of 1000 blocks, a pregap of
    // 150 puts the second at block 1150.
    uint64_t next = 0;
    for (std::size_t i = 0; i < project.FTracks.size(); ++i) {
      const TMyTrack& track = *project.FTracks[i];
      // Without a length, the starts of the tracks behind this one cannot be worked out.
      if (track.Length <= 0) break;
      if (i > 0) next += static_cast<uint64_t>(std::max(0, track.Pregap) + std::max(0, track.PregapNotInFile));
      if (i > 0 && !track.DataFile.empty() && track.DataFile != project.FDataFile && track.SectorBytes >= kLogicalBlock)
        sectors->AddLaterTrack({next, static_cast<uint64_t>(track.Length), track.DataFile, track.FileOffset, track.SectorBytes});
      next += static_cast<uint64_t>(track.Length);
    }
  }
  return sectors;
}

std::size_t ImageSectors::ReadRaw(uint64_t offset, std::size_t size, uint8_t* out) {
  return ReadAt(fd_, offset, out, size, path_);
}

std::size_t ImageSectors::ReadInSector(uint64_t block, uint32_t offset, std::size_t size, uint8_t* out) {
  const uint64_t sector = block + static_cast<uint64_t>(geometry_.trackOffset);
  if (offset >= geometry_.sectorSize) return 0;
  // Later tracks are placed by disc block, so the block goes on, not the sector.
  if (sector >= SectorCount()) return ReadInLaterTrack(block, offset, size, out);
  const std::size_t inSector = std::min<std::size_t>(size, geometry_.sectorSize - offset);
  return ReadRaw(geometry_.fileOffset + sector * geometry_.sectorSize + offset, inSector, out);
}

std::size_t ImageSectors::ReadInLaterTrack(uint64_t block, uint32_t offset, std::size_t size, uint8_t* out) {
  for (std::size_t i = 0; i < laterTracks_.size(); ++i) {
    const LaterTrack& track = laterTracks_[i];
    // The first test keeps the subtraction in the second from wrapping.
    if (block < track.firstBlock || block - track.firstBlock >= track.sectors || offset >= track.sectorSize) continue;
    laterFiles_.resize(laterTracks_.size());
    if (!laterFiles_[i]) laterFiles_[i] = std::make_unique<OpenedImage>(track.file);
    const std::size_t inSector = std::min<std::size_t>(size, track.sectorSize - offset);
    return ReadAt(laterFiles_[i]->Descriptor(),
                  track.fileOffset + (block - track.firstBlock) * track.sectorSize + offset, out, inSector, track.file);
  }
  return 0;
}

std::optional<uint64_t> ImageSectors::PlainBlockOffset(uint64_t block) const {
  // The file's end is not checked here, so the offset may lie past it.
  if (geometry_.sectorSize != kLogicalBlock || geometry_.userDataOffset != 0) return std::nullopt;
  const int64_t sector = static_cast<int64_t>(block) + geometry_.trackOffset;
  if (sector < 0) return std::nullopt;
  return geometry_.fileOffset + static_cast<uint64_t>(sector) * kLogicalBlock;
}

uint64_t ImageSectors::ReadSectors(uint64_t first, uint64_t count, uint8_t* out) {
  const uint64_t sectorSize = geometry_.sectorSize;
  const uint64_t available = first < SectorCount() ? std::min(count, SectorCount() - first) : 0;
  // Done ahead of the early return, so a wholly missing range still comes back as zeros. With 5
  // sectors asked for and 3 there, the last 2 blocks are cleared.
  std::memset(out + available * kLogicalBlock, 0, (count - available) * kLogicalBlock);
  if (available == 0) return 0;
  if (sectorSize == kLogicalBlock && geometry_.userDataOffset == 0) {
    ReadRaw(geometry_.fileOffset + first * sectorSize, available * kLogicalBlock, out);
    return available;
  }
  // Raw sectors: read a run of them, then gather each sector's 2048 user bytes.
  const std::size_t take = std::min<std::size_t>(kLogicalBlock, sectorSize - geometry_.userDataOffset);
  // At most 256 sectors are held at a time, 602112 bytes for sectors of 2352.
  std::vector<uint8_t> raw(static_cast<std::size_t>(std::min<uint64_t>(available, 256) * sectorSize));
  for (uint64_t done = 0; done < available;) {
    const uint64_t run = std::min<uint64_t>(available - done, 256);
    ReadRaw(geometry_.fileOffset + (first + done) * sectorSize, static_cast<std::size_t>(run * sectorSize),
            raw.data());
    for (uint64_t s = 0; s < run; ++s) {
      uint8_t* block = out + (done + s) * kLogicalBlock;
      // A sector with fewer than 2048 bytes behind its data offset fills only part of the block,
      // and the rest is zeroed.
      std::memcpy(block, raw.data() + s * sectorSize + geometry_.userDataOffset, take);
      std::memset(block + take, 0, kLogicalBlock - take);
    }
    done += run;
  }
  return available;
}

}  // namespace voluminar
