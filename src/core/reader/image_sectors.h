#pragma once
// The opened image file as logical blocks: every reader of it (tree import, extraction, the
// save's copy, the boot reader) asks here, so the sector geometry lives in one place.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace voluminar {

constexpr uint32_t kLogicalBlock = 2048;

struct SectorGeometry {
  uint16_t sectorSize = 2048;      // bytes of one sector in the file
  uint16_t userDataSize = 2048;    // bytes of user data in a sector
  uint16_t userDataOffset = 0;     // where they start
  int32_t trackOffset = 0;         // sectors in front of logical block 0; negative for a
                                   // track that starts further on the disc than in the file
  uint64_t fileOffset = 0;         // bytes in front of sector 0 (a container's own, or its
                                   // other tracks)
};

class OpenedImage;
class TCindervale;

// A track after the one read, kept in a file of its own (a cue sheet's FILE per track): its
// sectors there, from the disc block firstBlock on.
struct LaterTrack {
  uint64_t firstBlock = 0;
  uint64_t sectors = 0;
  std::string file;
  uint64_t fileOffset = 0;
  uint16_t sectorSize = 2352;
};

class ImageSectors {
 public:
  // Reads through a file opened already (it must outlive this).
  ImageSectors(const OpenedImage& file, SectorGeometry geometry);
  // Opens a file of its own (a local boot image); throws as OpenedImage does.
  ImageSectors(const std::string& path, SectorGeometry geometry);
  ~ImageSectors();
  ImageSectors(const ImageSectors&) = delete;
  ImageSectors& operator=(const ImageSectors&) = delete;

  const SectorGeometry& Geometry() const { return geometry_; }
  uint64_t FileSize() const { return fileSize_; }
  // Sectors the file holds whole.
  uint64_t SectorCount() const {
    return fileSize_ > geometry_.fileOffset ? (fileSize_ - geometry_.fileOffset) / geometry_.sectorSize : 0;
  }

  // Copies the user data of count file sectors from sector `first` on, each into 2048 bytes
  // of out (never more, whatever the geometry says). Sectors past the end of the file are
  // left out: returns how many sectors were there; their blocks are filled, the rest zeroed.
  uint64_t ReadSectors(uint64_t first, uint64_t count, uint8_t* out);
  // The same for logical blocks, which stand trackOffset sectors into the file (a block in
  // front of sector 0 wraps to a number past the end, so it reads as missing).
  uint64_t ReadBlocks(uint64_t block, uint64_t count, uint8_t* out) {
    return ReadSectors(block + static_cast<uint64_t>(geometry_.trackOffset), count, out);
  }
  // Bytes of the sector holding a logical block, from offset bytes into the sector on (a
  // Form 2 sector's payload lies past the 2048 its geometry reads); returns the bytes there.
  std::size_t ReadInSector(uint64_t block, uint32_t offset, std::size_t size, uint8_t* out);
  // Raw bytes of the file at an offset; returns the bytes that were there.
  std::size_t ReadRaw(uint64_t offset, std::size_t size, uint8_t* out);
  // Where a logical block starts in the file when the blocks lie there as they are (2048-byte
  // sectors), so runs of them can be copied as bytes; nullopt for raw sectors.
  std::optional<uint64_t> PlainBlockOffset(uint64_t block) const;
  int Descriptor() const { return fd_; }
  // Blocks past this file's end that such a track holds are read from it by ReadInSector.
  void AddLaterTrack(LaterTrack track) { laterTracks_.push_back(std::move(track)); }

 private:
  std::size_t ReadInLaterTrack(uint64_t block, uint32_t offset, std::size_t size, uint8_t* out);

  void TakeSize();

  std::unique_ptr<OpenedImage> owned_;
  std::string path_;
  SectorGeometry geometry_;
  int fd_ = -1;
  uint64_t fileSize_ = 0;
  std::vector<LaterTrack> laterTracks_;
  std::vector<std::unique_ptr<OpenedImage>> laterFiles_;  // opened when first read, by index
};

// The project's opened image as blocks of its geometry; throws when the project was not
// opened from an image.
std::unique_ptr<ImageSectors> OpenedImageSectors(const TCindervale& project);

}  // namespace voluminar
