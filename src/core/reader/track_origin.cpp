#include "core/reader/track_origin.h"

#include <array>
#include <cstring>

#include "core/model/both_endian.h"
#include "core/reader/image_sectors.h"
#include "core/reader/opened_image.h"

namespace voluminar {
namespace {

constexpr std::size_t kRootRecord = 156;
constexpr std::size_t kExtentField = 2;
constexpr uint8_t kDirectoryBit = 0x02;

// The first record of a directory is "." and names the directory's own extent.
bool RootNamesItself(ImageSectors& file, int64_t origin, uint32_t rootBlock) {
  std::array<uint8_t, 2048> block{};
  if (file.ReadSectors(static_cast<uint64_t>(origin) + rootBlock, 1, block.data()) != 1) return false;
  return block[0] >= 34 && GetLe32(block.data() + kExtentField) == rootBlock && (block[25] & kDirectoryBit) != 0 &&
         block[32] == 1 && block[33] == 0;
}

}  // namespace

int32_t TrackBlockOrigin(const OpenedImage& opened, const SectorGeometry& geometry, int32_t trackStart) {
  if (trackStart <= 0) return 0;
  SectorGeometry plain = geometry;
  plain.trackOffset = 0;
  if (plain.sectorSize == 2352) {
    // Raw sectors say where their user data lie: after the header in Mode 1, the sub-header in Mode 2.
    ImageSectors probe(opened, plain);
    uint8_t header[16] = {};
    if (probe.ReadRaw((uint64_t(trackStart) + 16) * 2352 + plain.fileOffset, sizeof header, header) == sizeof header)
      plain.userDataOffset = header[15] == 2 ? 24 : header[15] == 1 ? 16 : plain.userDataOffset;
  }
  ImageSectors file(opened, plain);
  std::array<uint8_t, 2048> descriptor{};
  if (file.ReadSectors(static_cast<uint64_t>(trackStart) + 16, 1, descriptor.data()) != 1 ||
      descriptor[0] != 1 || std::memcmp(descriptor.data() + 1, "CD001", 5) != 0)
    return 0;
  const uint32_t root = GetLe32(descriptor.data() + kRootRecord + kExtentField);
  // A session's blocks come after its descriptors: a root block in front of them can only
  // count from the track. Another volume earlier in the file may hold a directory at the same
  // block, so that order is asked first.
  const bool countsFromTrack = int64_t{root} < int64_t{trackStart} + 17;
  const int32_t first = countsFromTrack ? trackStart : 0;
  const int32_t second = countsFromTrack ? 0 : trackStart;
  if (RootNamesItself(file, first, root)) return first;
  return RootNamesItself(file, second, root) ? second : 0;
}

}  // namespace voluminar
