/*
 * Fills the descriptors through which a reader walks the UDF tree. The file set descriptor points
 * to the root's file entry, a directory's entry points to its file identifiers, and each
 * identifier points to the entry of a child or parent. Each builder calls MakeTag last, because
 * the tag is made over the finished bytes. Blocks are counted from the partition's start, except
 * in the unique ID and in implUse, which are absolute.
 */
#include "core/writer/udf_file_descriptors.h"

#include <algorithm>
#include <cstring>

#include "core/model/both_endian.h"
#include "core/writer/udf_fields.h"
#include "core/writer/udf_tag.h"

namespace voluminar {
namespace {

constexpr std::size_t kFileSetSize = 512;
constexpr uint32_t kBlock = 2048;
constexpr uint8_t kFileTypeDirectory = 4;
constexpr uint8_t kFileTypeFile = 5;

// Strategy 4, one entry; short allocation descriptors, non-relocatable, archive, contiguous.
void PutIcbTag(uint8_t* field, uint8_t fileType) {
  PutLe32(field, 0);
  PutLe16(field + 4, 4);
  PutLe16(field + 6, 0);
  PutLe16(field + 8, 1);
  field[10] = 0;
  field[11] = fileType;
  std::memset(field + 12, 0, 6);  // parent ICB location
  // 0x0200 is contiguous, 0x0020 archive and 0x0010 non-relocatable; the low three bits, 0, choose
  // short allocation descriptors.
  PutLe16(field + 18, 0x0230);
}

void PutLe64(uint8_t* field, uint64_t value) {
  PutLe32(field, static_cast<uint32_t>(value));
  PutLe32(field + 4, static_cast<uint32_t>(value >> 32));
}

}  // namespace

void BuildFileSetDescriptor(uint8_t* buffer, const TextCodec& codec, std::string_view volumeId) {
  MakeTimestamp(buffer + 16, CurrentStampTime());
  PutLe16(buffer + 28, 3);  // interchange level
  PutLe16(buffer + 30, 3);
  PutLe32(buffer + 32, 1);  // character set list
  PutLe32(buffer + 36, 1);
  PutLe32(buffer + 40, 0);  // file set number
  PutLe32(buffer + 44, 0);  // file set descriptor number
  PutCharspec(buffer + 48);
  WriteDString(codec, buffer + 112, 128, volumeId);
  PutCharspec(buffer + 240);
  // The same text as above in a shorter field: at most 30 8-bit characters here, against 126 in
  // the 128-byte field.
  WriteDString(codec, buffer + 304, 32, volumeId);
  PutLongAd(buffer + 400, kBlock, kUdfRootEntryBlock);
  PutRegid(buffer + 416, UdfRegid::Domain);
  MakeTag(buffer, kFileSetSize, kTagFileSet, kUdfDescriptorVersion, 0);
}

void BuildFileEntry(uint8_t* buffer, const UdfFileEntryFields& fields) {
  // The permissions double as the type, so a directory given other permissions would be recorded
  // as a file.
  const bool directory = fields.permissions == kUdfDirectoryPermissions;
  PutIcbTag(buffer + 16, directory ? kFileTypeDirectory : kFileTypeFile);
  PutLe32(buffer + 36, 0xFFFFFFFF);  // uid
  PutLe32(buffer + 40, 0xFFFFFFFF);  // gid
  PutLe32(buffer + 44, fields.permissions);
  PutLe16(buffer + 48, fields.linkCount);
  PutLe64(buffer + 56, fields.dataSize);
  // Rounded up to whole blocks: 5000 bytes take 3.
  PutLe64(buffer + 64, (uint64_t{fields.dataSize} + kBlock - 1) / kBlock);
  // Access, modification and attribute times all take the one recording date.
  for (const std::size_t at : {72u, 84u, 96u}) RecDateToTimestamp(fields.recDate, buffer + at);
  PutLe32(buffer + 108, 1);  // checkpoint
  PutRegid(buffer + 128, UdfRegid::Implementation);
  PutLe64(buffer + 160, uint64_t{fields.entryBlock} + fields.partitionStart);  // unique ID
  PutLe32(buffer + 168, 0);  // extended attributes
  // Data of 1 GiB or more takes several descriptors, each for the blocks after the last.
  const uint64_t extents = std::min<uint64_t>(UdfExtentCount(fields.dataSize), kMaxUdfExtents);
  for (uint64_t i = 0; i < extents; ++i) {
    const uint64_t before = i * kMaxUdfExtentBytes;
    // A file of 2 GiB takes three descriptors: two of 1073739776 bytes and one of 4096. Each full
    // one covers 524287 blocks, which is how far the next one's start moves on. An empty file gets
    // one of length 0.
    const auto length = static_cast<uint32_t>(std::min<uint64_t>(fields.dataSize - before, kMaxUdfExtentBytes));
    PutShortAd(buffer + 176 + i * 8, length, static_cast<uint32_t>(fields.dataBlock + before / kBlock));
  }
  PutLe32(buffer + 172, static_cast<uint32_t>(extents * 8));  // allocation descriptors
  MakeTag(buffer, 176 + extents * 8, kTagFileEntry, kUdfDescriptorVersion, fields.entryBlock);
}

std::size_t BuildFid(uint8_t* buffer, uint8_t characteristics, uint32_t icbBlock, uint32_t location,
                     uint32_t implUse, const TDynaByteArray& name) {
  // Rounded up to a multiple of 4: a 10-byte name gives 48 bytes, no name gives 40.
  const std::size_t size = FidSize(name.size());
  PutLe16(buffer + 16, 1);  // file version number
  buffer[18] = characteristics;
  // The count is one byte, so name must not exceed 255 bytes; MakeDChars keeps to that by default.
  buffer[19] = static_cast<uint8_t>(name.size());
  PutLongAd(buffer + 20, kBlock, icbBlock);
  // Fills implementation use bytes of the long_ad at 20, so it must follow PutLongAd.
  PutLe32(buffer + 30, implUse);
  PutLe16(buffer + 34, 0);
  PutLe16(buffer + 36, 0);  // implementation use length
  if (!name.empty()) std::memcpy(buffer + 38, name.data(), name.size());
  MakeTag(buffer, size, kTagFileIdentifier, kUdfDescriptorVersion, location);
  return size;
}

}  // namespace voluminar
