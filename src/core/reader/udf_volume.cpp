/*
 * Opens a UDF volume and turns partition addresses into blocks of the image. The constructor goes
 * from the anchor to a descriptor sequence, then the partition maps, then the file set that gives
 * the root folder's address. That order matters: the anchor search fixes the block size the later
 * reads count in, and the file set can only be found once the partitions are known. Afterwards
 * callers resolve addresses and read descriptors through the same object, drawing on one shared
 * work budget.
 */
#include "core/reader/udf_volume.h"

#include <cstring>
#include <stdexcept>
#include <utility>

#include "core/model/both_endian.h"
#include "core/writer/udf_tag.h"

namespace voluminar {
namespace {

constexpr uint16_t kTagVolumePointer = 3;
// A sequence is at least 16 blocks long; real ones hold a handful of descriptors.
constexpr uint32_t kMaxSequenceBlocks = 64;
// Bounds pointers that lead from one sequence extent to the next, so a pointer back to itself
// cannot loop for ever.
constexpr int kMaxSequenceHops = 8;
constexpr std::size_t kMaxPartitions = 16;
constexpr uint32_t kMaxPartitionMaps = 64;
constexpr std::size_t kPartitionMapsAt = 440;
constexpr uint32_t kSmallestBlock = 512;

std::runtime_error Unreadable(const std::string& reason) {
  return std::runtime_error("The image's UDF file system cannot be read: " + reason);
}

// Takes the identifier from bytes 1 to 23, stopping at the first zero; a full field has no
// terminator, hence the fixed bound.
std::string RegidText(const uint8_t* regid) {
  std::string text;
  for (std::size_t i = 1; i < 24 && regid[i] != 0; ++i) text += static_cast<char>(regid[i]);
  return text;
}

std::string PartitionKind(const std::string& identifier) {
  if (identifier == "*UDF Virtual Partition") return "a virtual partition (VAT, written in packets)";
  if (identifier == "*UDF Sparable Partition") return "a sparable partition (rewritable media)";
  if (identifier == "*UDF Metadata Partition") return "a metadata partition (UDF 2.50 and later)";
  return "a partition of type \"" + identifier + "\"";
}

}  // namespace

// The CRC length comes from the block itself, so it is held against size before the CRC runs over
// that many bytes. A damaged length gives false, not a read past the buffer.
bool UdfTagChecks(const uint8_t* block, std::size_t size, uint16_t tagId, uint32_t location) {
  if (size < kUdfTagSize || GetLe16(block) != tagId || TagChecksum(block) != block[4]) return false;
  if (GetLe32(block + 12) != location) return false;
  const std::size_t crcLength = GetLe16(block + 10);
  return kUdfTagSize + crcLength <= size && UdfCrc16(block + kUdfTagSize, crcLength) == GetLe16(block + 8);
}

// The first byte selects 8-bit or big-endian 16-bit characters; another value gives an empty
// string. In the 16-bit form an odd last byte is dropped: length 6 yields two units, from bytes
// 1-2 and 3-4.
std::u16string DecodeUdfCharacters(const uint8_t* bytes, std::size_t length) {
  std::u16string units;
  if (length == 0) return units;
  // 254 and 255 mark the same two forms in later revisions.
  const uint8_t compression = bytes[0];
  if (compression == 8 || compression == 254) {
    for (std::size_t i = 1; i < length; ++i) units += static_cast<char16_t>(bytes[i]);
  } else if (compression == 16 || compression == 255) {
    for (std::size_t i = 1; i + 1 < length; i += 2) units += static_cast<char16_t>(bytes[i] << 8 | bytes[i + 1]);
  }
  return units;
}

std::u16string DecodeUdfDString(const uint8_t* field, std::size_t width) {
  if (width < 2) return {};
  // The last byte of the field counts the bytes used, compression byte included: 6 means five
  // 8-bit characters. A count that would reach the length byte itself is taken as damage and gives
  // an empty string.
  const std::size_t used = field[width - 1];
  if (used >= width) return {};
  std::u16string units = DecodeUdfCharacters(field, used);
  while (!units.empty() && units.back() == u'\0') units.pop_back();
  return units;
}

UdfVolume::UdfVolume(ImageSectors& image) : image_(image) {
  // Every block and extent of a real tree is read or taken about once; eight times the image's
  // blocks leaves room for hard links and chained entries.
  work_ = 8 * (image.FileSize() / kSmallestBlock) + (1u << 20);
  UdfBlock anchor{};
  FindAnchor(anchor);
  // The reserve sequence stands in when the main one is damaged.
  if (!ReadSequence(GetLe32(anchor.data() + 20), GetLe32(anchor.data() + 16)) &&
      !ReadSequence(GetLe32(anchor.data() + 28), GetLe32(anchor.data() + 24)))
    throw Unreadable("its volume descriptors are missing or damaged.");

  UdfBlock fileSet{};
  // The logical volume descriptor holds the file set's address, with the block at 252 and the
  // partition map index at 256.
  const UdfAddress fileSetAt{GetLe32(logicalVolume_.data() + 252), GetLe16(logicalVolume_.data() + 256)};
  if (!ReadDescriptor(fileSetAt, kTagFileSet, fileSet)) throw Unreadable("its file set descriptor is missing or damaged.");
  root_ = {GetLe32(fileSet.data() + 404), GetLe16(fileSet.data() + 408)};
}

// The anchor stands at block 256 of the volume's block size (or at its end), and names that
// block: the first size for which it does is the volume's.
uint32_t UdfVolume::FindAnchor(UdfBlock& anchor) {
  const uint64_t sectors = image_.SectorCount();
  const auto offset = static_cast<uint64_t>(image_.Geometry().trackOffset);
  const uint64_t bytes = (sectors > offset ? sectors - offset : 0) * kLogicalBlock;
  for (const uint32_t size : {kLogicalBlock, 512u, 1024u}) {
    // Set before the probes because ReadBlock turns block numbers into bytes with it; the size in
    // force when an anchor checks out stays.
    blockSize_ = size;
    const uint64_t blocks = bytes / size;
    // With 1000 blocks the places tried are 256, 999, 744 and 512. The track offset was taken off
    // above, so the end is counted from the track's start.
    std::vector<uint64_t> places{256};
    if (blocks > 0) places.push_back(blocks - 1);
    if (blocks > 256) places.push_back(blocks - 256);
    places.push_back(512);
    for (const uint64_t place : places) {
      // A tag stores its location in 32 bits, so a place beyond that could never match.
      if (place > 0xFFFFFFFFu || !ReadBlock(place, anchor)) continue;
      if (UdfTagChecks(anchor.data(), size, kTagAnchor, static_cast<uint32_t>(place))) return static_cast<uint32_t>(place);
    }
  }
  blockSize_ = kLogicalBlock;
  throw Unreadable("no anchor volume descriptor was found at block 256 or at the end.");
}

bool UdfVolume::ReadBlock(uint64_t block, UdfBlock& out) {
  out.fill(0);
  if (blockSize_ == kLogicalBlock) return image_.ReadBlocks(block, 1, out.data()) == 1;
  return ReadBytes(block, blockSize_, out.data());
}

bool UdfVolume::ReadBytes(uint64_t block, uint64_t bytes, uint8_t* out) {
  if (bytes == 0) return true;
  const uint64_t first = block * blockSize_;
  const uint64_t within = first % kLogicalBlock;
  // Rounds up to whole 2048-byte blocks. For 512 bytes at block 5 of a 512-byte volume, first is
  // 2560, within is 512, and one image block is read and copied from byte 512 on.
  const uint64_t imageBlocks = (within + bytes + kLogicalBlock - 1) / kLogicalBlock;
  if (within == 0 && bytes % kLogicalBlock == 0) return image_.ReadBlocks(first / kLogicalBlock, imageBlocks, out) == imageBlocks;
  std::vector<uint8_t> blocks(static_cast<std::size_t>(imageBlocks * kLogicalBlock));
  const bool whole = image_.ReadBlocks(first / kLogicalBlock, imageBlocks, blocks.data()) == imageBlocks;
  std::memcpy(out, blocks.data() + within, static_cast<std::size_t>(bytes));
  return whole;
}

bool UdfVolume::ReadSequence(uint32_t first, uint32_t length) {
  std::vector<std::pair<uint16_t, Partition>> partitions;
  bool haveLogicalVolume = false;
  uint32_t primarySequence = 0;
  bool havePrimary = false;
  UdfBlock block{};
  uint64_t at = first;
  uint64_t end = at + std::min(length / blockSize_, kMaxSequenceBlocks);
  for (int hops = 0; at < end; ++at) {
    if (!ReadBlock(at, block)) break;
    const uint16_t tag = GetLe16(block.data());
    // The tag is checked against its own identifier, so only checksum, CRC and location decide
    // here. A bad block ends the walk, but what was gathered before it still counts.
    if (!UdfTagChecks(block.data(), blockSize_, tag, static_cast<uint32_t>(at))) break;
    const uint8_t* d = block.data();
    if (tag == kTagTerminating) break;
    if (tag == kTagVolumePointer) {
      if (++hops > kMaxSequenceHops) break;
      at = GetLe32(d + 24);
      end = at + std::min(GetLe32(d + 20) / blockSize_, kMaxSequenceBlocks);
      // Undoes the loop's coming ++at, so the next block read is the extent's first; for block 0
      // the unsigned wrap cancels out.
      --at;
    } else if (tag == kTagPrimaryVd) {
      // The descriptor with the highest sequence number prevails.
      if (!havePrimary || GetLe32(d + 16) >= primarySequence) {
        primarySequence = GetLe32(d + 16);
        havePrimary = true;
        volumeId_ = DecodeUdfDString(d + 24, 32);
        volumeSetId_ = DecodeUdfDString(d + 72, 128);
      }
    } else if (tag == kTagPartition) {
      if (partitions.size() < kMaxPartitions) partitions.push_back({GetLe16(d + 22), {GetLe32(d + 188), GetLe32(d + 192)}});
    } else if (tag == kTagLogicalVolume) {
      logicalVolume_ = block;
      haveLogicalVolume = true;
    }
  }
  // False sends the constructor on to the reserve sequence, whereas a throw from TakePartitionMaps
  // ends the opening.
  if (!haveLogicalVolume || partitions.empty()) return false;
  TakePartitionMaps(partitions);
  // The label people see is the logical volume's.
  const std::u16string label = DecodeUdfDString(logicalVolume_.data() + 84, 128);
  if (!label.empty()) volumeId_ = label;
  return true;
}

void UdfVolume::TakePartitionMaps(const std::vector<std::pair<uint16_t, Partition>>& found) {
  const uint8_t* d = logicalVolume_.data();
  const uint32_t blockSize = GetLe32(d + 212);
  if (blockSize != blockSize_)
    throw Unreadable("its logical volume gives blocks of " + std::to_string(blockSize) + " bytes, where its anchor stands at block 256 of " +
                     std::to_string(blockSize_) + " bytes.");
  // Keeps the map table inside the block whatever length it claims: a 512-byte block leaves 72
  // bytes, room for twelve 6-byte maps.
  const std::size_t end = kPartitionMapsAt + std::min<std::size_t>(GetLe32(d + 264), blockSize_ - kPartitionMapsAt);
  const uint32_t count = GetLe32(d + 268);
  if (count == 0 || count > kMaxPartitionMaps) throw Unreadable("its logical volume names " + std::to_string(count) + " partitions.");
  partitions_.clear();
  std::size_t p = kPartitionMapsAt;
  for (uint32_t i = 0; i < count; ++i) {
    if (p + 2 > end || d[p + 1] < 2 || p + d[p + 1] > end) throw Unreadable("its partition maps are damaged.");
    const uint8_t type = d[p], size = d[p + 1];
    // The size test comes first so that the identifier at byte 4 of the map lies within the
    // checked range.
    if (type == 2 && size >= 36) throw Unreadable("its files lie in " + PartitionKind(RegidText(d + p + 4)) + ", which is not read; only physical partitions are.");
    if (type != 1 || size < 6) throw Unreadable("its partition maps are damaged.");
    const uint16_t number = GetLe16(d + p + 4);
    bool matched = false;
    for (const auto& [partitionNumber, partition] : found) {
      if (partitionNumber != number) continue;
      // Pushed in map order, since UdfAddress::partition indexes the maps and is not the partition
      // number. If descriptors share a number, the first one found is used.
      partitions_.push_back(partition);
      matched = true;
      break;
    }
    if (!matched) throw Unreadable("partition " + std::to_string(number) + " has no partition descriptor.");
    p += size;
  }
}

uint64_t UdfVolume::ImageBlock(const UdfAddress& at, uint64_t blocks) const {
  if (at.partition >= partitions_.size())
    throw std::runtime_error("A UDF entry names partition " + std::to_string(at.partition) + ", which the volume does not have.");
  const Partition& partition = partitions_[at.partition];
  // Added in 64 bits so a large block number cannot wrap. In a partition of 100 blocks, block 99
  // passes and block 100 throws.
  if (uint64_t{at.block} + blocks > partition.length)
    throw std::runtime_error("A UDF entry points past the end of its partition.");
  return uint64_t{partition.start} + at.block;
}

void UdfVolume::Charge(uint64_t units) {
  if (units > work_) {
    // Emptying the budget makes later nonzero charges fail too, even small ones that would still
    // have fitted.
    work_ = 0;
    throw std::runtime_error("The image's UDF tree asks for far more reading than the image holds; the rest was left out.");
  }
  work_ -= units;
}

// The tag must name the block within the partition, unlike sequence descriptors, which name the
// volume block. A bad tag or short read gives false; an address outside the partition or a spent
// budget throws.
bool UdfVolume::ReadDescriptor(const UdfAddress& at, uint16_t tagId, UdfBlock& out) {
  Charge(1);
  return ReadBlock(ImageBlock(at), out) && UdfTagChecks(out.data(), blockSize_, tagId, at.block);
}

}  // namespace voluminar
