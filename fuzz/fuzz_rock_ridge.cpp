// The system use entries of a directory record come from anywhere: whatever their bytes and
// wherever their continuation areas point, reading them must end, within the bounds, never
// outside a buffer.
//
// An input is read as a record's area (its first 254 bytes at most, as a record holds) and
// also as the blocks continuation areas are read from (block n at byte n * 2048). Seeds in
// corpus/rock_ridge/ are system use areas of records of an image made by
//   xorriso -as mkisofs -R -o rr.iso src
// from a folder src holding a file with a 255-byte name, a symbolic link to ../x/y and a
// subfolder: root-dot (SP, PX, TF, CE, with the area its CE named appended as block 1 and the
// CE changed to point there), long-name (PX, TF, NM, CE, likewise), link (PX, TF, NM, SL).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/reader/rock_ridge_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::vector<uint8_t> input(data, data + size);
  const auto more = [&input](uint64_t block, uint32_t offset, uint32_t length) {
    const uint64_t start = block * 2048 + offset;
    if (block > input.size() || start >= input.size()) return std::vector<uint8_t>{};
    const auto end = static_cast<std::size_t>(std::min<uint64_t>(input.size(), start + length));
    return std::vector<uint8_t>(input.begin() + static_cast<std::ptrdiff_t>(start),
                                input.begin() + static_cast<std::ptrdiff_t>(end));
  };
  const std::span<const uint8_t> area(data, std::min<std::size_t>(size, 254));
  voluminar::ReadSystemUse(area, 0, more);
  if (size > 0) voluminar::ReadSystemUse(area, data[0], more);
  return 0;
}
