#pragma once
// The UDF descriptors of the volume area: recognition sequence, anchor, the six descriptors
// of a volume descriptor sequence, and the integrity descriptor. Each builder fills a zeroed
// buffer of at least one block; descriptor stamps take the time of building.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/platform/text_codec.h"

namespace voluminar {

constexpr uint32_t kUdfMainVdsBlock = 32;
constexpr uint32_t kUdfReserveVdsBlock = 48;
constexpr uint32_t kUdfVdsBytes = 32768;  // 16 blocks
constexpr uint32_t kUdfIntegrityBlock = 64;
constexpr uint32_t kUdfIntegrityBytes = 4096;
constexpr uint32_t kUdfAnchorBlock = 256;
constexpr uint32_t kUdfFileSetBytes = 4096;  // file set descriptor and its terminator

// The volume set identifier of a new image: a value unique to it as 16 hexadecimal digits (UDF
// wants the first characters to differ from disc to disc), then text, the person's own.
std::string UniqueVolumeSetId(std::string_view text, uint64_t unique);
// A value for it: a random number in its high half, the time in seconds in its low half.
uint64_t NewVolumeSetValue();

// BEA01, NSR02, TEA01 in three consecutive blocks.
void BuildVolumeRecognition(uint8_t* threeBlocks);
void BuildAnchor(uint8_t* buffer, uint32_t location);
void BuildPrimaryVd(uint8_t* buffer, uint32_t location, const TextCodec& codec, std::string_view volumeId,
                    std::string_view volumeSetId);
void BuildImplUseVd(uint8_t* buffer, uint32_t location, const TextCodec& codec, std::string_view volumeId);
void BuildPartitionDescriptor(uint8_t* buffer, uint32_t location, uint32_t partitionStart, uint32_t partitionLength);
void BuildLogicalVolumeDescriptor(uint8_t* buffer, uint32_t location, const TextCodec& codec,
                                  std::string_view volumeId);
void BuildUnallocatedSpaceDescriptor(uint8_t* buffer, uint32_t location);
void BuildTerminatingDescriptor(uint8_t* buffer, uint32_t location);
void BuildIntegrityDescriptor(uint8_t* buffer, uint32_t location, uint32_t files, uint32_t directories);

}  // namespace voluminar
