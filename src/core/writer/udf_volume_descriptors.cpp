/*
 * Fills single descriptors of the UDF volume area at fixed byte offsets and makes the identifier
 * that tells one volume set from another. Each descriptor builder writes its fields first and ends
 * with MakeTag, whose CRC runs over those fields. Bytes that stay zero are not written, so the
 * caller has to hand over a zeroed buffer. The location argument goes into the tag only; where the
 * block lands in the image is up to the caller.
 */
#include "core/writer/udf_volume_descriptors.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "core/model/both_endian.h"
#include "core/platform/clock.h"
#include "core/writer/udf_fields.h"
#include "core/writer/udf_tag.h"

namespace voluminar {
namespace {

constexpr std::size_t kBlock = 2048;
constexpr std::size_t kAnchorSize = 512;
constexpr std::size_t kPrimaryVdSize = 512;
constexpr std::size_t kImplUseVdSize = 512;
constexpr std::size_t kPartitionSize = 512;
// These sizes set how many bytes the CRC in the tag covers, not how much of the block is used.
// This one is the 440 fixed bytes and one partition map of 6, so a second map would have to raise
// it.
constexpr std::size_t kLogicalVolumeSize = 446;
constexpr std::size_t kUnallocatedSpaceSize = 24;
constexpr std::size_t kTerminatingSize = 512;
// The 88 bytes before the implementation use area and its 46 bytes.
constexpr std::size_t kIntegritySize = 134;

constexpr uint16_t kUdfRevision = 0x0102;

void PutStampNow(uint8_t* field) { MakeTimestamp(field, CurrentStampTime()); }

}  // namespace

std::string UniqueVolumeSetId(std::string_view text, uint64_t unique) {
  // 16 digits and the closing zero. A value of 0x1F with the text "DISC  " gives
  // 000000000000001FDISC.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llX", static_cast<unsigned long long>(unique));
  // ISO 9660 texts come padded with blanks, which would only push the person's text out.
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(hex) + std::string(text);
}

uint64_t NewVolumeSetValue() {
  // A pinned clock asks for the same bytes every run: the time alone, in both halves.
  if (ClockIsPinned()) {
    // Masked to 32 bits so that the low half cannot spill into the high one: a time of 1 gives
    // 0000000100000001 as digits.
    const auto seconds = static_cast<uint64_t>(Now()) & 0xFFFFFFFFull;
    return seconds << 32 | seconds;
  }
  // A random half leads, so even images made in the same second differ in the first 8
  // characters; the time in seconds follows.
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
  std::random_device random;
  // The cast to 64 bits comes before the shift; a 32-bit value shifted by 32 would be undefined.
  return uint64_t{static_cast<uint32_t>(random())} << 32 | (seconds & 0xFFFFFFFFull);
}

void BuildVolumeRecognition(uint8_t* threeBlocks) {
  const char* const identifiers[] = {"BEA01", "NSR02", "TEA01"};
  for (std::size_t i = 0; i < 3; ++i) {
    uint8_t* block = threeBlocks + i * kBlock;
    block[0] = 0;
    std::memcpy(block + 1, identifiers[i], 5);
    block[6] = 1;
  }
}

void BuildAnchor(uint8_t* buffer, uint32_t location) {
  // Both anchors carry the same two extents: blocks 32 to 47 for the main sequence and 48 to 63
  // for the reserve one.
  PutExtentAd(buffer + 16, kUdfVdsBytes, kUdfMainVdsBlock);
  PutExtentAd(buffer + 24, kUdfVdsBytes, kUdfReserveVdsBlock);
  MakeTag(buffer, kAnchorSize, kTagAnchor, kUdfDescriptorVersion, location);
}

void BuildPrimaryVd(uint8_t* buffer, uint32_t location, const TextCodec& codec, std::string_view volumeId,
                    std::string_view volumeSetId) {
  // The descriptors of one sequence are numbered in the order they are laid out: 0 here, then 1 to
  // 4 in the builders below. The terminating descriptor has no number.
  PutLe32(buffer + 16, 0);  // volume descriptor sequence number
  PutLe32(buffer + 20, 0);  // primary volume descriptor number
  WriteDString(codec, buffer + 24, 32, volumeId);
  PutLe16(buffer + 56, 1);  // volume sequence number
  PutLe16(buffer + 58, 1);  // maximum volume sequence number
  PutLe16(buffer + 60, 2);  // interchange level
  PutLe16(buffer + 62, 2);
  PutLe32(buffer + 64, 1);  // character set list
  PutLe32(buffer + 68, 1);
  WriteDString(codec, buffer + 72, 128, volumeSetId);
  PutCharspec(buffer + 200);
  PutCharspec(buffer + 264);
  PutStampNow(buffer + 376);
  PutRegid(buffer + 388, UdfRegid::Implementation);
  MakeTag(buffer, kPrimaryVdSize, kTagPrimaryVd, kUdfDescriptorVersion, location);
}

void BuildImplUseVd(uint8_t* buffer, uint32_t location, const TextCodec& codec, std::string_view volumeId) {
  PutLe32(buffer + 16, 1);
  PutRegid(buffer + 20, UdfRegid::LvInfo);
  PutCharspec(buffer + 52);
  WriteDString(codec, buffer + 116, 128, volumeId);
  PutRegid(buffer + 352, UdfRegid::Implementation);
  MakeTag(buffer, kImplUseVdSize, kTagImplUseVd, kUdfDescriptorVersion, location);
}

void BuildPartitionDescriptor(uint8_t* buffer, uint32_t location, uint32_t partitionStart, uint32_t partitionLength) {
  PutLe32(buffer + 16, 2);
  PutLe16(buffer + 20, 1);  // allocated
  PutLe16(buffer + 22, 0);  // partition number
  PutRegid(buffer + 24, UdfRegid::PartitionContents);
  PutLe32(buffer + 184, 1);  // read only
  PutLe32(buffer + 188, partitionStart);
  PutLe32(buffer + 192, partitionLength);
  PutRegid(buffer + 196, UdfRegid::Implementation);
  MakeTag(buffer, kPartitionSize, kTagPartition, kUdfDescriptorVersion, location);
}

void BuildLogicalVolumeDescriptor(uint8_t* buffer, uint32_t location, const TextCodec& codec,
                                  std::string_view volumeId) {
  PutLe32(buffer + 16, 3);
  PutCharspec(buffer + 20);
  WriteDString(codec, buffer + 84, 128, volumeId);
  PutLe32(buffer + 212, static_cast<uint32_t>(kBlock));
  PutRegid(buffer + 216, UdfRegid::Domain);
  // Block 0 counts from the start of the partition, not of the image. The 4096 bytes are the two
  // blocks WriteUdfFileSet writes.
  PutLongAd(buffer + 248, kUdfFileSetBytes, 0);  // the file set
  // Counts the bytes of the map at 440 to 445; it has to change together with the number of maps
  // and kLogicalVolumeSize.
  PutLe32(buffer + 264, 6);  // map table length
  PutLe32(buffer + 268, 1);  // partition maps
  PutRegid(buffer + 272, UdfRegid::Implementation);
  // Blocks 64 and 65: the integrity descriptor and the terminating descriptor after it.
  PutExtentAd(buffer + 432, kUdfIntegrityBytes, kUdfIntegrityBlock);
  // Type 1 partition map: volume sequence number 1, partition 0.
  buffer[440] = 1;
  buffer[441] = 6;
  PutLe16(buffer + 442, 1);
  PutLe16(buffer + 444, 0);
  MakeTag(buffer, kLogicalVolumeSize, kTagLogicalVolume, kUdfDescriptorVersion, location);
}

void BuildUnallocatedSpaceDescriptor(uint8_t* buffer, uint32_t location) {
  PutLe32(buffer + 16, 4);
  PutLe32(buffer + 20, 0);  // allocation descriptors
  MakeTag(buffer, kUnallocatedSpaceSize, kTagUnallocatedSpace, kUdfDescriptorVersion, location);
}

void BuildTerminatingDescriptor(uint8_t* buffer, uint32_t location) {
  // The body is all zeros, yet the CRC still runs over its 496 bytes.
  MakeTag(buffer, kTerminatingSize, kTagTerminating, kUdfDescriptorVersion, location);
}

void BuildIntegrityDescriptor(uint8_t* buffer, uint32_t location, uint32_t files, uint32_t directories) {
  PutStampNow(buffer + 16);
  PutLe32(buffer + 28, 1);  // close
  PutLe32(buffer + 72, 1);  // partitions
  // 32 bytes of identifier from 88, two counts of 4 bytes at 120 and 124, and three revisions of 2
  // bytes from 128.
  PutLe32(buffer + 76, 46);  // implementation use bytes
  PutLe32(buffer + 80, 0);  // free space
  PutLe32(buffer + 84, 0);  // size
  PutRegid(buffer + 88, UdfRegid::Implementation);
  PutLe32(buffer + 120, files);
  PutLe32(buffer + 124, directories);
  for (const std::size_t at : {128, 130, 132}) PutLe16(buffer + at, kUdfRevision);
  MakeTag(buffer, kIntegritySize, kTagIntegrity, kUdfDescriptorVersion, location);
}

}  // namespace voluminar
