#pragma once
// The UDF descriptors inside the partition: file set descriptor, file entries and file
// identifier descriptors. Each builder fills a caller's zeroed buffer.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/model/dir_rec.h"
#include "core/platform/text_codec.h"

namespace voluminar {

constexpr uint16_t kUdfDirectoryPermissions = 0x14A5;  // read and execute for all
constexpr uint16_t kUdfFilePermissions = 0x1084;       // read for all
constexpr uint8_t kFidDirectory = 0x02;
constexpr uint8_t kFidParent = 0x08;
constexpr uint32_t kUdfRootEntryBlock = 2;  // after the file set descriptor and its terminator
// An allocation descriptor's length has 30 bits; all but a file's last one hold whole blocks.
constexpr uint32_t kMaxUdfExtentBytes = (1u << 30) - 2048;
// Short allocation descriptors that fit in a file entry's block.
constexpr std::size_t kMaxUdfExtents = (2048 - 176) / 8;

// Allocation descriptors of a file of size bytes (one for an empty file).
inline uint64_t UdfExtentCount(uint64_t size) {
  return size == 0 ? 1 : (size + kMaxUdfExtentBytes - 1) / kMaxUdfExtentBytes;
}

// Bytes of a file identifier descriptor whose name has nameLength bytes.
inline std::size_t FidSize(std::size_t nameLength) { return (38 + nameLength + 3) / 4 * 4; }

// Partition block 0, with the root's file entry at partition block 2.
void BuildFileSetDescriptor(uint8_t* buffer, const TextCodec& codec, std::string_view volumeId);

struct UdfFileEntryFields {
  uint32_t entryBlock = 0;      // partition block of the entry
  uint32_t partitionStart = 0;  // absolute block of partition block 0
  const uint8_t* recDate = nullptr;  // the node's 7-byte ISO 9660 recording date
  uint32_t dataBlock = 0;
  uint64_t dataSize = 0;  // the data lies in consecutive blocks from dataBlock on
  uint16_t linkCount = 1;
  uint16_t permissions = kUdfFilePermissions;  // kUdfDirectoryPermissions makes a directory
};
void BuildFileEntry(uint8_t* buffer, const UdfFileEntryFields& fields);

// One file identifier descriptor at buffer; returns its size. implUse is the absolute block
// recorded in the ICB's implementation use (0 for a parent entry); name holds d-characters.
std::size_t BuildFid(uint8_t* buffer, uint8_t characteristics, uint32_t icbBlock, uint32_t location,
                     uint32_t implUse, const TDynaByteArray& name);

}  // namespace voluminar
