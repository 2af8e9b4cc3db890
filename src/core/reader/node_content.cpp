/*
 * Hands out a file's bytes in order from one read position, done_, which Read and Skip move
 * forward. The constructor settles the size and, unless the bytes are embedded, the list of
 * extents; Read then picks the way to fetch by the node's stored form. Locate maps a stored byte
 * to its extent for the plain and Form 2 paths, and the zisofs inflater fetches its compressed
 * input through ReadStored. A caller may instead copy the run PlainAhead names and Skip it.
 */
#include "core/reader/node_content.h"

#include <algorithm>
#include <cstring>

#include "core/model/names.h"
#include "core/reader/image_sectors.h"
#include "core/reader/zisofs.h"

namespace voluminar {
namespace {

constexpr uint64_t kScratchBlocks = 32;

}  // namespace

NodeContent::NodeContent(ImageSectors& image, const TDirRec& node, std::string name, uint32_t extent)
    : image_(image), node_(node), name_(std::move(name)), size_(node.DataSize) {
  if (!node.EmbeddedData.empty()) {
    // Cut to the bytes really embedded, so Read's memcpy stays inside them.
    size_ = std::min<uint64_t>(size_, node.EmbeddedData.size());
    return;
  }
  if (node.SourceParts.empty()) extents_.push_back({extent, node.DataSize});
  for (const TFileExtent& part : node.SourceParts) extents_.push_back({part.Block, part.Length, part.Skip});
  if (node.Zisofs) {
    // The inflater sees all extents as one run of stored bytes, hence their summed length.
    uint64_t stored = 0;
    for (const Extent& part : extents_) stored += part.length;
    zisofs_ = std::make_unique<ZisofsInflater>(
        [this](uint64_t offset, uint8_t* out, std::size_t size) { return ReadStored(offset, out, size); }, stored,
        *node.Zisofs, name_);
    size_ = std::min(size_, zisofs_->Size());
  }
}

NodeContent::~NodeContent() = default;

// With extents of 4096 and 1000 bytes, byte 5000 is offset 904 of the second. Empty extents are
// passed over.
std::optional<NodeContent::Place> NodeContent::Locate(uint64_t at) const {
  for (std::size_t i = 0; i < extents_.size(); ++i) {
    if (at < extents_[i].length) return Place{i, at};
    at -= extents_[i].length;
  }
  return std::nullopt;
}

std::optional<NodeContent::PlainRun> NodeContent::PlainAhead() const {
  if (zisofs_ || node_.Form2 || !node_.EmbeddedData.empty() || done_ >= size_) return std::nullopt;
  const std::optional<Place> place = Locate(done_);
  if (!place) return std::nullopt;
  const Extent& extent = extents_[place->extent];
  const std::optional<uint64_t> start = image_.PlainBlockOffset(extent.block);
  if (!start) return std::nullopt;
  // A run ends with its extent even if the next one adjoins it; after the Skip, the next call
  // gives the following run.
  return PlainRun{*start + extent.skip + place->offset, std::min(extent.length - place->offset, size_ - done_)};
}

// The clamp keeps size_ - done_ from wrapping in Read.
void NodeContent::Skip(uint64_t bytes) { done_ = std::min(size_, done_ + bytes); }

std::size_t NodeContent::Read(uint8_t* out, std::size_t size) {
  const auto want = static_cast<std::size_t>(std::min<uint64_t>(size, size_ - done_));
  std::size_t got = 0;
  if (!node_.EmbeddedData.empty()) {
    std::memcpy(out, node_.EmbeddedData.data() + done_, want);
    got = want;
  } else if (zisofs_) {
    got = zisofs_->Read(done_, out, want);
  } else if (node_.Form2) {
    got = ReadForm2(out, want);
  } else {
    got = ReadStored(done_, out, want);
  }
  // Only bytes really delivered count, so after a short read done_ stands where the data stopped.
  done_ += got;
  return got;
}

// Takes its own position instead of done_, because the inflater asks for stored offsets that
// differ from the place in the inflated file.
std::size_t NodeContent::ReadStored(uint64_t at, uint8_t* out, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const std::optional<Place> place = Locate(at + got);
    if (!place) break;
    const Extent& extent = extents_[place->extent];
    const uint64_t position = extent.skip + place->offset;
    const uint64_t skip = position % kLogicalBlock;
    const uint64_t inExtent = std::min<uint64_t>(size - got, extent.length - place->offset);
    // Rounded up to whole blocks: 5000 bytes from position 3000 start 952 bytes into block 1 and
    // need 3 blocks. Longer reads go round again, 32 blocks at a time.
    const uint64_t blocks = std::min((skip + inExtent + kLogicalBlock - 1) / kLogicalBlock, kScratchBlocks);
    scratch_.resize(kScratchBlocks * kLogicalBlock);
    const uint64_t held = image_.ReadBlocks(extent.block + position / kLogicalBlock, blocks, scratch_.data());
    const uint64_t take = std::min(inExtent, blocks * kLogicalBlock - skip);
    // Missing blocks come back zeroed, so held alone tells real bytes from filler. If just 1 of
    // those 3 blocks is there, 2048 - 952 = 1096 bytes are copied and the loop ends.
    const uint64_t there = held * kLogicalBlock > skip ? held * kLogicalBlock - skip : 0;
    const auto copied = static_cast<std::size_t>(std::min(take, there));
    std::memcpy(out + got, scratch_.data() + skip, copied);
    got += copied;
    // The image ends inside the file.
    if (copied < take) break;
  }
  return got;
}

std::size_t NodeContent::ReadForm2(uint8_t* out, std::size_t size) {
  // The payload follows the subheader, where a Form 1 sector's user data starts too.
  const uint32_t payloadAt = image_.Geometry().userDataOffset;
  std::size_t got = 0;
  while (got < size) {
    const uint64_t sector = (done_ + got) / kForm2Payload;
    const auto inSector = static_cast<uint32_t>((done_ + got) % kForm2Payload);
    // Extents count 2048 bytes for each sector though it yields kForm2Payload bytes of the file,
    // so sector 3 is looked up at byte 6144.
    const std::optional<Place> place = Locate(sector * kLogicalBlock);
    if (!place) break;
    const uint64_t block = extents_[place->extent].block + place->offset / kLogicalBlock;
    const std::size_t want = std::min<std::size_t>(size - got, kForm2Payload - inSector);
    // ReadBlocks would give no more than 2048 bytes of a sector, so the payload is read raw.
    const std::size_t there = image_.ReadInSector(block, payloadAt + inSector, want, out + got);
    got += there;
    // The image ends inside the file.
    if (there < want) break;
  }
  return got;
}

std::string ImagePathOf(const TextCodec& codec, const TDirRec& node) {
  std::string path;
  // Climbs to the node without a parent, whose own name is left out; that node itself gives "/".
  for (const TDirRec* at = &node; at->Parent != nullptr; at = at->Parent) path.insert(0, "/" + OwnName(codec, *at));
  return path.empty() ? "/" : path;
}

}  // namespace voluminar
