/*
 * Serves random-access reads over a block-compressed file by inflating one block at a time. The
 * constructor reads the header, settles the block size and count, and rejects a size whose pointer
 * table could not fit. Read then maps each position to a block, and Inflate looks up two
 * neighbouring pointers to find that block's compressed bytes. The last block inflated stays in
 * memory with its number, so reads that move forward in small pieces reuse it. Stored bytes are
 * fetched through one bounds-checked helper.
 */
#include "core/reader/zisofs.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/reader/node_content.h"

namespace voluminar {
namespace {

constexpr uint8_t kMagic1[8] = {0x37, 0xE4, 0x53, 0x96, 0xC9, 0xDB, 0xD6, 0x07};
constexpr uint8_t kMagic2[8] = {0xEF, 0x22, 0x55, 0xA1, 0xBC, 0x1B, 0x95, 0xA0};
constexpr std::size_t kHeader1Bytes = 16;
constexpr std::size_t kHeader2Bytes = 24;
constexpr uint8_t kZlibAlgorithm2 = 1;  // version 2's header byte for zlib
// A compressed block is never much larger than the block it inflates to (zlib stores
// incompressible data with a few bytes per 16 KiB); more is damage, not data.
constexpr uint64_t kMostCompressedPerBlock = 2;

// Little-endian whatever the host: it starts at the last byte, so byte 0 ends up lowest. The bytes
// 00 80 00 00 give 0x8000. Width is at most 8.
uint64_t Le(const uint8_t* bytes, std::size_t width) {
  uint64_t value = 0;
  for (std::size_t i = width; i-- > 0;) value = value << 8 | bytes[i];
  return value;
}

bool IsZlib(const char* algorithm) {
  return (algorithm[0] == 'p' && algorithm[1] == 'z') || (algorithm[0] == 'P' && algorithm[1] == 'Z');
}

}  // namespace

ZisofsInflater::ZisofsInflater(StoredReader stored, uint64_t storedSize, const TZisofs& entry, std::string name)
    : stored_(std::move(stored)), storedSize_(storedSize), name_(std::move(name)), version2_(entry.Version2) {
  if (!IsZlib(entry.Algorithm))
    throw ContentError("The file \"" + name_ + "\" is compressed with \"" + std::string(entry.Algorithm, 2) +
                       "\", which cannot be read; only zlib (zisofs) can.");
  uint8_t header[kHeader2Bytes] = {};
  const std::size_t headerBytes = version2_ ? kHeader2Bytes : kHeader1Bytes;
  ReadStored(0, header, headerBytes);
  if (std::memcmp(header, version2_ ? kMagic2 : kMagic1, 8) != 0) Damaged("its zisofs header is missing");
  uint8_t blockLog2 = 0;
  if (version2_) {
    // The header length is stored in 4-byte units, so 6 means 24 bytes.
    headerBytes_ = header[9] * 4u;
    if (header[10] != kZlibAlgorithm2) Damaged("its header names an algorithm other than zlib");
    blockLog2 = header[11];
    size_ = Le(header + 12, 8);
  } else {
    size_ = Le(header + 8, 4);
    headerBytes_ = header[12] * 4u;
    blockLog2 = header[13];
  }
  if (headerBytes_ < headerBytes) Damaged("its header is shorter than its format's");
  if (size_ != entry.Size) Damaged("its header and its Rock Ridge entry disagree on its size");
  // Version 1 knows 32 to 128 KiB blocks, version 2 up to 1 MiB.
  if (blockLog2 < 15 || blockLog2 > (version2_ ? 20 : 17)) Damaged("its block size is not one zisofs knows");
  blockBytes_ = uint32_t{1} << blockLog2;
  // Rounds up without a sum that could overflow: 100000 bytes in 32768-byte blocks make 3 full
  // blocks and one of 1696.
  blockCount_ = size_ / blockBytes_ + (size_ % blockBytes_ != 0 ? 1 : 0);
  // The table alone must fit in the stored bytes: an absurd size is caught here, before any
  // block is read.
  const uint64_t pointerBytes = version2_ ? 8 : 4;
  // The extra pointer marks where the last block ends. Dividing the room avoids overflow in the
  // count, and the min stops the subtraction wrapping when the header claims more than is stored.
  if (blockCount_ + 1 > (storedSize_ - std::min<uint64_t>(storedSize_, headerBytes_)) / pointerBytes)
    Damaged("its size needs a block table larger than the file");
}

void ZisofsInflater::Damaged(const std::string& why) const {
  throw ContentError("The compressed file \"" + name_ + "\" is damaged: " + why + ".");
}

void ZisofsInflater::ReadStored(uint64_t offset, uint8_t* out, std::size_t size) {
  // Compared by subtraction, since offset + size could wrap.
  if (offset > storedSize_ || size > storedSize_ - offset) Damaged("its data ends early");
  if (stored_(offset, out, size) < size)
    throw ContentError("The compressed file \"" + name_ + "\" is incomplete: the image ends inside its data.");
}

uint64_t ZisofsInflater::Pointer(uint64_t index) {
  const std::size_t width = version2_ ? 8 : 4;
  uint8_t bytes[8] = {};
  ReadStored(headerBytes_ + index * width, bytes, width);
  return Le(bytes, width);
}

void ZisofsInflater::Inflate(uint64_t block) {
  const uint64_t start = Pointer(block), end = Pointer(block + 1);
  const uint64_t tableEnd = headerBytes_ + (blockCount_ + 1) * (version2_ ? 8 : 4);
  if (start < tableEnd || end > storedSize_) Damaged("a block pointer leads outside the file");
  if (end < start) Damaged("its block pointers go backwards");
  // The last block holds only the remainder, 1696 bytes in the example of 100000.
  const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(blockBytes_, size_ - block * blockBytes_));
  block_.assign(want, 0);
  held_ = block;
  // A block of no bytes is a block of zeros.
  if (end == start) return;
  // This bound also keeps the length within zlib's uInt: at most 2 MiB for 1 MiB blocks.
  if (end - start > uint64_t{blockBytes_} * kMostCompressedPerBlock) Damaged("a block is larger than it can inflate from");
  compressed_.resize(static_cast<std::size_t>(end - start));
  ReadStored(start, compressed_.data(), compressed_.size());

  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) throw ContentError("zlib could not start inflating \"" + name_ + "\".");
  stream.next_in = compressed_.data();
  stream.avail_in = static_cast<uInt>(compressed_.size());
  stream.next_out = block_.data();
  stream.avail_out = static_cast<uInt>(block_.size());
  int result = inflate(&stream, Z_FINISH);
  // A stream that filled the block and still gives a byte inflates beyond its size.
  bool beyond = false;
  // A full buffer without the stream's end is not yet an error: zlib may still have to consume the
  // end marker and checksum. One spare byte of output tells that from surplus data.
  if (result != Z_STREAM_END && stream.avail_out == 0) {
    uint8_t more = 0;
    stream.next_out = &more;
    stream.avail_out = 1;
    result = inflate(&stream, Z_FINISH);
    beyond = stream.avail_out == 0;
  }
  const uLong produced = stream.total_out;
  // Released before the checks below, because Damaged throws.
  inflateEnd(&stream);
  if (beyond) Damaged("a block inflates beyond its size");
  if (result != Z_STREAM_END) Damaged("a block is not a whole zlib stream");
  if (produced != want) Damaged("a block inflates to fewer bytes than its size");
}

std::size_t ZisofsInflater::Read(uint64_t at, uint8_t* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size && at + done < size_) {
    const uint64_t position = at + done;
    const uint64_t block = position / blockBytes_;
    if (block != held_) Inflate(block);
    const uint64_t inBlock = position - block * blockBytes_;
    // Stops at the block's edge: 20 bytes from 32760 with 32768-byte blocks take 8, then 12 from
    // the next block.
    const std::size_t take = static_cast<std::size_t>(std::min<uint64_t>(size - done, block_.size() - inBlock));
    std::memcpy(out + done, block_.data() + inBlock, take);
    done += take;
  }
  return done;
}

}  // namespace voluminar
