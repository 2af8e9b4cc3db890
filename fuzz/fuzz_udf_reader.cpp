// UDF-only images come from anywhere: whatever their bytes, opening one must end in a tree
// (perhaps a partial one) or a refusal with its reason, never outside a buffer, in an endless
// walk (folder loops, chains of indirect entries or allocation extents) or in a leak. Each
// file read is then extracted, so data kept inside entries and in several extents is copied.
// Every input is also opened with its descriptors' checksums and CRCs made right.
//
// Seeds in corpus/udf_reader/:
//   mkudffs-102.img  truncate -s 600K; mkudffs --media-type=hd --blocksize=2048 --udfrev=0x0102 --ad=short
//   mkudffs-201.img  truncate -s 600K; mkudffs --media-type=hd --blocksize=2048 --udfrev=0x0201
//                    (extended file entries, root folder inside its entry)
//   ours-udf-only.iso  voluminar-cli make --udf --volume-id SEED -o ours.iso a.txt Sub (Sub holds
//                    b.txt of 3000 bytes and Deeper/c.txt), with its ISO 9660 descriptors zeroed
//                    and the UDF recognition sequence moved to block 16

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/model/cindervale.h"
#include "core/model/both_endian.h"
#include "core/platform/interaction.h"
#include "core/writer/udf_tag.h"
#include "fuzz_support.h"

namespace {

void Open(const std::string& image, const voluminar::fuzz::FuzzFolder& folder) {
  voluminar::SilentInteraction silent;
  voluminar::TCindervale project(silent);
  project.NewProject(voluminar::kKindData);
  if (!project.OpenImage(image)) return;
  // Only the files that are small, so a crafted size does not fill the disk.
  for (std::size_t i = 1; i < project.NodeCount(); ++i) {
    voluminar::TDirRec* node = project.Node(i);
    if (!voluminar::IsDirectory(*node) && node->DataSize <= (1u << 20))
      project.ExtractFile(node, 0, 1, folder.Path() + "out");
  }
}

// Mutations nearly always spoil a descriptor's CRC, which stops the reader at once; with every
// block-aligned tag made right again they reach the fields behind it.
std::vector<uint8_t> WithTagsRepaired(const uint8_t* data, std::size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  for (std::size_t at = 0; at + 2048 <= size; at += 2048) {
    uint8_t* tag = bytes.data() + at;
    const uint16_t id = voluminar::GetLe16(tag);
    const std::size_t crcLength = voluminar::GetLe16(tag + 10);
    if (!((id >= 1 && id <= 9) || (id >= 256 && id <= 266)) || 16 + crcLength > 2048) continue;
    voluminar::PutLe16(tag + 8, voluminar::UdfCrc16(tag + 16, crcLength));
    tag[4] = voluminar::TagChecksum(tag);
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const voluminar::fuzz::FuzzFolder folder;
  Open(folder.Write("in.iso", data, size), folder);
  const std::vector<uint8_t> repaired = WithTagsRepaired(data, size);
  Open(folder.Write("repaired.iso", repaired.data(), repaired.size()), folder);
  return 0;
}
