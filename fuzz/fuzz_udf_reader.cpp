// UDF-only images come from anywhere: whatever their bytes, opening one must end in a tree
// (perhaps a partial one) or a refusal with its reason, never outside a buffer, in an endless
// walk (folder loops, chains of indirect entries or allocation extents) or in a leak. Each
// file read is then extracted, so data kept inside entries and in several extents is copied.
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

#include "core/model/cindervale.h"
#include "core/platform/interaction.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const voluminar::fuzz::FuzzFolder folder;
  voluminar::SilentInteraction silent;
  voluminar::TCindervale project(silent);
  project.NewProject(voluminar::kKindData);
  if (!project.OpenImage(folder.Write("in.iso", data, size))) return 0;
  // Only the files that are small, so a crafted size does not fill the disk.
  for (std::size_t i = 1; i < project.NodeCount(); ++i) {
    voluminar::TDirRec* node = project.Node(i);
    if (!voluminar::IsDirectory(*node) && node->DataSize <= (1u << 20))
      project.ExtractFile(node, 0, 1, folder.Path() + "out");
  }
  return 0;
}
