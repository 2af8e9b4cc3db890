#pragma once
// The way into a UDF volume: anchor, main volume descriptor sequence, the partition its files
// lie in, and the file set with the root folder. Its blocks are 2048 bytes or, on images made
// for hard disks, 512 or 1024 (where the anchor stands tells which); every block number here
// counts the volume's own blocks. Only physical partitions are read; an image
// whose files live in a virtual, sparable or metadata partition is refused with that reason.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/reader/image_sectors.h"

namespace voluminar {

// One block of the volume; a smaller block fills its front, the rest stays zero.
using UdfBlock = std::array<uint8_t, kLogicalBlock>;

// A block inside a partition, as long_ad and lb_addr give it.
struct UdfAddress {
  uint32_t block = 0;
  uint16_t partition = 0;  // index into the logical volume's partition maps
};

class UdfVolume {
 public:
  // Finds the volume; throws std::runtime_error with the reason when it cannot be read.
  explicit UdfVolume(ImageSectors& image);

  // Volume block of a partition block, checked to lie inside the partition (blocks more from
  // there included); throws std::runtime_error when it does not.
  uint64_t ImageBlock(const UdfAddress& at, uint64_t blocks = 1) const;
  // Reads the descriptor at a partition block into out; true when its tag carries tagId,
  // checks and names that block.
  bool ReadDescriptor(const UdfAddress& at, uint16_t tagId, UdfBlock& out);
  ImageSectors& Image() { return image_; }
  uint32_t BlockSize() const { return blockSize_; }
  // Reads one volume block; false when the image does not hold it.
  bool ReadBlock(uint64_t block, UdfBlock& out);
  // Reads bytes from the start of a volume block on; false when the image ends first.
  bool ReadBytes(uint64_t block, uint64_t bytes, uint8_t* out);
  // Counts blocks read and extents taken against what the image's size can justify, so that
  // entries shared by many names or chains shared by many entries cannot make the walk
  // endless; throws std::runtime_error once that is spent.
  void Charge(uint64_t units);

  const UdfAddress& RootFolder() const { return root_; }
  const std::u16string& VolumeId() const { return volumeId_; }
  const std::u16string& VolumeSetId() const { return volumeSetId_; }

 private:
  struct Partition {
    uint32_t start = 0;
    uint32_t length = 0;
  };

  uint32_t FindAnchor(UdfBlock& anchor);
  bool ReadSequence(uint32_t first, uint32_t length);
  void TakePartitionMaps(const std::vector<std::pair<uint16_t, Partition>>& found);

  ImageSectors& image_;
  uint32_t blockSize_ = kLogicalBlock;
  std::vector<Partition> partitions_;  // by partition map index
  UdfBlock logicalVolume_{};
  UdfAddress root_;
  std::u16string volumeId_;
  std::u16string volumeSetId_;
  uint64_t work_ = 0;
};

// Whether block holds a descriptor with tag tagId recorded at location: checksum and CRC right.
bool UdfTagChecks(const uint8_t* block, std::size_t size, uint16_t tagId, uint32_t location);

// OSTA compressed unicode: d-characters (compression ID first) and dstrings (length last).
std::u16string DecodeUdfCharacters(const uint8_t* bytes, std::size_t length);
std::u16string DecodeUdfDString(const uint8_t* field, std::size_t width);

}  // namespace voluminar
