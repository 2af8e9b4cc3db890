#pragma once
// The 16-byte tag that opens every UDF descriptor, with its checksum and CRC.

#include <cstddef>
#include <cstdint>

namespace voluminar {

enum UdfTagId : uint16_t {
  kTagPrimaryVd = 1,
  kTagAnchor = 2,
  kTagImplUseVd = 4,
  kTagPartition = 5,
  kTagLogicalVolume = 6,
  kTagUnallocatedSpace = 7,
  kTagTerminating = 8,
  kTagIntegrity = 9,
  kTagFileSet = 256,
  kTagFileIdentifier = 257,
  kTagFileEntry = 261,
};

constexpr std::size_t kUdfTagSize = 16;
constexpr uint16_t kUdfDescriptorVersion = 2;

// CRC-16 with polynomial 0x1021, initial value 0, most significant bit first.
uint16_t UdfCrc16(const uint8_t* bytes, std::size_t count);
// Sum of the tag's bytes except the checksum byte itself, modulo 256.
uint8_t TagChecksum(const uint8_t* tag);
// Fills the tag of a descriptor of length bytes whose body is complete, so it comes last.
void MakeTag(uint8_t* buffer, std::size_t length, uint16_t tagId, uint16_t version, uint32_t location);

}  // namespace voluminar
