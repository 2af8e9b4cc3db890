/*
 * Reads a UDF file entry into its size, date and place of its data, and reads a folder's bytes and
 * splits them into children. ReadUdfEntry follows indirect entries to the entry that holds, and
 * its result goes to ReadUdfData, whose bytes go to ParseFileIdentifiers. Block reads, address
 * translation and the charge for work done go through the shared UdfVolume. A damaged entry
 * throws, while a damaged folder list sets a flag and keeps the children found before the damage.
 */
#include "core/reader/udf_entries.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "core/model/both_endian.h"
#include "core/writer/udf_tag.h"

namespace voluminar {
namespace {

constexpr uint16_t kTagAllocationExtent = 258;
constexpr uint16_t kTagIndirectEntry = 259;
constexpr uint16_t kTagExtendedFileEntry = 266;
constexpr uint8_t kFileTypeDirectory = 4;
constexpr uint16_t kStrategyChained = 4096;
// Ends a chain of indirect entries that leads back to itself.
constexpr int kMaxIcbHops = 32;
// Continuation extents a file may chain, and the pieces it may have in all: far beyond any
// real file, small enough that a crafted chain costs little.
constexpr int kMaxContinuations = 1024;
constexpr std::size_t kMaxExtents = 1 << 16;

enum AdForm : uint8_t { kShortAd = 0, kLongAd = 1, kExtendedAd = 2, kInEntry = 3 };

uint64_t GetLe64(const uint8_t* p) { return uint64_t{GetLe32(p)} | uint64_t{GetLe32(p + 4)} << 32; }

std::runtime_error Damaged(const std::string& what) { return std::runtime_error("A UDF " + what + " is damaged."); }

// rawLength still carries the extent's type in its top two bits.
struct Descriptor {
  uint32_t rawLength = 0;
  UdfAddress at;
};

// One allocation descriptor of the given form at p.
Descriptor TakeDescriptor(const uint8_t* p, AdForm form, uint16_t ownPartition) {
  // The short form names no partition, so its block is taken in the partition of the entry itself.
  // The other forms carry their own.
  if (form == kShortAd) return {GetLe32(p), {GetLe32(p + 4), ownPartition}};
  if (form == kLongAd) return {GetLe32(p), {GetLe32(p + 4), GetLe16(p + 8)}};
  return {GetLe32(p), {GetLe32(p + 12), GetLe16(p + 16)}};
}

std::size_t DescriptorSize(AdForm form) { return form == kShortAd ? 8 : form == kLongAd ? 16 : 20; }

// Walks the allocation descriptors from the entry on through continuation extents, up to
// the entry's size; the extents then cover exactly that many bytes, or fewer when the
// descriptors end first.
void TakeExtents(UdfVolume& volume, UdfEntry& entry, const uint8_t* first, std::size_t length, AdForm form,
                 uint16_t ownPartition) {
  const std::size_t step = DescriptorSize(form);
  // p points into this block after the first continuation, so it has to live as long as the loop.
  // Reading the next one over it is fine because ad is already a copy.
  UdfBlock continuation{};
  const uint8_t* p = first;
  std::size_t left = length;
  uint64_t covered = 0;
  int continuations = 0;
  while (covered < entry.size) {
    if (left < step) break;
    const Descriptor ad = TakeDescriptor(p, form, ownPartition);
    p += step;
    left -= step;
    // The low 30 bits are the length and the top two the type: 0x40000800 is type 1 with 2048
    // bytes.
    const uint32_t bytes = ad.rawLength & 0x3FFFFFFF;
    const uint32_t type = ad.rawLength >> 30;
    if (bytes == 0) break;
    if (type == 3) {
      if (++continuations > kMaxContinuations || !volume.ReadDescriptor(ad.at, kTagAllocationExtent, continuation))
        throw Damaged("chain of allocation descriptors");
      const std::size_t more = GetLe32(continuation.data() + 20);
      // Keeps the descriptors, which begin at byte 24, inside the block just read.
      if (more > volume.BlockSize() - 24) throw Damaged("chain of allocation descriptors");
      p = continuation.data() + 24;
      left = more;
      continue;
    }
    if (entry.extents.size() >= kMaxExtents) throw Damaged("file entry with too many extents");
    volume.Charge(1);
    const uint64_t blocks = (uint64_t{bytes} + volume.BlockSize() - 1) / volume.BlockSize();
    // An extent that is not recorded keeps block 0 as a filler; ReadUdfData goes by the recorded
    // flag and leaves zeros there.
    UdfExtent extent{0, bytes, type == 0};
    if (extent.recorded) extent.block = volume.ImageBlock(ad.at, blocks);
    entry.extents.push_back(extent);
    covered += bytes;
  }
  // The last extent may run over the size. For 5000 bytes in extents of 4096 and 2048, the last is
  // cut by 1144 to 904. The excess is always smaller than that extent, as the loop stops once the
  // size is reached.
  if (covered > entry.size) entry.extents.back().bytes -= static_cast<uint32_t>(covered - entry.size);
  if (covered < entry.size) throw Damaged("file entry whose data is shorter than its length");
}

void ParseEntry(UdfVolume& volume, const UdfBlock& block, bool extended, uint16_t ownPartition, UdfEntry& entry) {
  const uint8_t* d = block.data();
  entry.directory = d[16 + 11] == kFileTypeDirectory;
  entry.size = GetLe64(d + 56);
  UdfTimeToRecDate(d + (extended ? 92 : 84), entry.recDate);
  const std::size_t base = extended ? 216 : 176;
  // Both counts are widened to 64 bits so that their sum with base cannot wrap and slip past the
  // check below.
  const uint64_t attributes = GetLe32(d + (extended ? 208 : 168));
  const uint64_t descriptors = GetLe32(d + (extended ? 212 : 172));
  if (base + attributes + descriptors > volume.BlockSize()) throw Damaged("file entry");
  const uint8_t* first = d + base + attributes;
  // The low three bits of the flags give the form; the values 4 to 7 are refused at the end.
  const auto form = static_cast<AdForm>(GetLe16(d + 16 + 18) & 7);
  if (form == kInEntry) {
    // Without this test the copy below could read past the descriptor area.
    if (entry.size > descriptors) throw Damaged("file entry whose data is shorter than its length");
    entry.embedded = true;
    entry.data.assign(first, first + entry.size);
  } else if (form == kShortAd || form == kLongAd || form == kExtendedAd) {
    TakeExtents(volume, entry, first, static_cast<std::size_t>(descriptors), form, ownPartition);
  } else {
    throw Damaged("file entry");
  }
}

}  // namespace

UdfEntry ReadUdfEntry(UdfVolume& volume, UdfAddress at) {
  UdfBlock block{};
  for (int hop = 0; hop < kMaxIcbHops; ++hop) {
    volume.Charge(1);
    const uint64_t imageBlock = volume.ImageBlock(at);
    if (!volume.ReadBlock(imageBlock, block)) throw std::runtime_error("A UDF file entry lies past the end of the image.");
    const uint16_t tag = GetLe16(block.data());
    // The tag's own number is passed in because the kind is judged further down. at.block is the
    // block number within the partition, not the translated imageBlock.
    if (!UdfTagChecks(block.data(), volume.BlockSize(), tag, at.block)) throw Damaged("file entry");
    if (tag == kTagIndirectEntry) {
      at = {GetLe32(block.data() + 40), GetLe16(block.data() + 44)};
      continue;
    }
    if (tag != kTagFileEntry && tag != kTagExtendedFileEntry) throw Damaged("file entry");
    // A chained ICB may have been recorded again further on: an indirect entry right after
    // this one leads there.
    if (GetLe16(block.data() + 16 + 4) == kStrategyChained) {
      UdfBlock next{};
      const UdfAddress after{at.block + 1, at.partition};
      try {
        // A zero length at byte 36 means the indirect entry leads nowhere, and the current entry
        // is used.
        if (volume.ReadDescriptor(after, kTagIndirectEntry, next) && GetLe32(next.data() + 36) != 0) {
          at = {GetLe32(next.data() + 40), GetLe16(next.data() + 44)};
          continue;
        }
      } catch (const std::runtime_error&) {
        // The entry is the last of its partition: it is the one that holds.
      }
    }
    UdfEntry entry;
    entry.entryBlock = imageBlock;
    ParseEntry(volume, block, tag == kTagExtendedFileEntry, at.partition, entry);
    return entry;
  }
  throw Damaged("chain of indirect entries");
}

std::vector<uint8_t> ReadUdfData(UdfVolume& volume, const UdfEntry& entry, uint64_t maxBytes) {
  // Checked before the buffer is allocated, since the size comes from the image.
  if (entry.size > maxBytes) throw std::runtime_error("A UDF folder is too large (" + std::to_string(entry.size) + " bytes).");
  if (entry.embedded) return entry.data;
  // The buffer starts as zeros, which is what extents that are not recorded must read as. The
  // extents add up to entry.size, so the copies fit.
  std::vector<uint8_t> data(static_cast<std::size_t>(entry.size));
  std::size_t at = 0;
  for (const UdfExtent& extent : entry.extents) {
    if (extent.recorded && !volume.ReadBytes(extent.block, extent.bytes, data.data() + at))
      throw std::runtime_error("A UDF folder lies past the end of the image.");
    at += extent.bytes;
  }
  return data;
}

// damaged is set but never cleared, so the caller has to start it as false.
std::vector<UdfChild> ParseFileIdentifiers(const std::vector<uint8_t>& data, bool& damaged) {
  constexpr std::size_t kFixedPart = 38;
  constexpr uint8_t kHidden = 0x01, kDirectory = 0x02, kDeleted = 0x04, kParent = 0x08;
  std::vector<UdfChild> children;
  std::size_t p = 0;
  while (p + kFixedPart <= data.size()) {
    const uint8_t* d = data.data() + p;
    // Zero bytes after the last descriptor end the list.
    if (GetLe16(d) == 0 && d[4] == 0) break;
    if (GetLe16(d) != kTagFileIdentifier || TagChecksum(d) != d[4]) {
      damaged = true;
      break;
    }
    const uint8_t characteristics = d[18];
    const std::size_t nameLength = d[19];
    const std::size_t useLength = GetLe16(d + 36);
    const std::size_t size = kFixedPart + useLength + nameLength;
    if (p + size > data.size()) {
      damaged = true;
      break;
    }
    // Deleted and parent entries give no child, but p still moves past them below.
    if (!(characteristics & (kDeleted | kParent))) {
      UdfChild child;
      child.name = DecodeUdfCharacters(d + kFixedPart + useLength, nameLength);
      child.entry = {GetLe32(d + 24), GetLe16(d + 28)};
      child.directory = (characteristics & kDirectory) != 0;
      child.hidden = (characteristics & kHidden) != 0;
      children.push_back(std::move(child));
    }
    // Descriptors are padded to a multiple of 4: a name of 9 bytes with no use area makes 47, and
    // the next one begins at 48.
    p += (size + 3) & ~std::size_t{3};
  }
  return children;
}

void UdfTimeToRecDate(const uint8_t* stamp, uint8_t recDate[7]) {
  const uint16_t typeAndZone = GetLe16(stamp);
  const int year = GetLe16(stamp + 2);
  // 2024 becomes 124; years outside 1900 to 2155 are held at the nearest end.
  recDate[0] = static_cast<uint8_t>(std::clamp(year - 1900, 0, 255));
  std::memcpy(recDate + 1, stamp + 4, 5);  // month, day, hour, minute, second
  // The zone is a signed 12-bit number: 0xFC4 is 4036, less 4096 gives -60 minutes, stored as -4
  // quarter hours.
  int offset = typeAndZone & 0x0FFF;
  if (offset & 0x0800) offset -= 0x1000;
  // Type 1 is local time with its offset from UTC in minutes; -2047 means none was known.
  const bool known = (typeAndZone >> 12) == 1 && offset != -2047;
  recDate[6] = static_cast<uint8_t>(static_cast<int8_t>(known ? std::clamp(offset / 15, -48, 52) : 0));
}

}  // namespace voluminar
