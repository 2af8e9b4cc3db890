// A zisofs file's bytes come from the image: whatever its header, block table and blocks
// hold, inflating it must end with its bytes or a ContentError, never reading or allocating
// past its bounds.
//
// The input's first 2 bytes choose the format version and the ZF entry's block size; the
// rest is the stored file, whose header gives the size the entry is taken to say (so a
// damaged table is reached, not only a disagreement). Seeds in corpus/zisofs/ are a version 1
// file made by mkzftree from 100 KiB of text and a version 2 one xorriso made
// (-zisofs version_2=on), each behind its 2 choosing bytes.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/reader/node_content.h"
#include "core/reader/zisofs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::vector<uint8_t> stored(data + 2, data + size);
  voluminar::TZisofs entry;
  entry.Version2 = (data[0] & 1) != 0;
  entry.Algorithm[0] = entry.Version2 ? 'P' : 'p';
  entry.Algorithm[1] = entry.Version2 ? 'Z' : 'z';
  entry.BlockLog2 = data[1];
  uint64_t said = 0;
  const std::size_t at = entry.Version2 ? 12 : 8, width = entry.Version2 ? 8 : 4;
  for (std::size_t i = width; i-- > 0;)
    said = said << 8 | (at + i < stored.size() ? stored[at + i] : 0);
  entry.Size = said;
  try {
    voluminar::ZisofsInflater inflater(
        [&stored](uint64_t offset, uint8_t* out, std::size_t want) -> std::size_t {
          if (offset >= stored.size()) return 0;
          const std::size_t take = std::min<std::size_t>(want, stored.size() - offset);
          std::memcpy(out, stored.data() + offset, take);
          return take;
        },
        stored.size(), entry, "fuzzed");
    std::vector<uint8_t> out(1u << 16);
    // Bounded work: a crafted table of empty blocks may stand for a large file.
    for (uint64_t done = 0; done < inflater.Size() && done < (64u << 20);) {
      const std::size_t got = inflater.Read(done, out.data(), out.size());
      if (got == 0) break;
      done += got;
    }
  } catch (const voluminar::ContentError&) {
  }
  return 0;
}
