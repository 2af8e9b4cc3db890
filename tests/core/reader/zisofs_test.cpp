// zisofs files crafted here, whole and damaged in the ways a hostile image could: the
// inflater gives the bytes, or a read error naming the file, and never a big allocation.

#include "core/reader/zisofs.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/reader/node_content.h"

namespace voluminar {
namespace {

using Bytes = std::vector<uint8_t>;
// The header stores the block size as this power of two: 1 << 15 is 32768 bytes.
constexpr uint8_t kBlockLog2 = 15;
constexpr uint32_t kBlock = 1u << kBlockLog2;

// Appends the low width bytes of value, lowest first: 0x1234 with width 4 becomes 34 12 00 00.
// Higher bytes are dropped without notice.
void PutLe(Bytes& out, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// compressBound gives the largest size the result can have. compress2 then sets length to the real
// one, and the buffer is cut to it, so that the next block's pointer follows directly.
Bytes Deflate(const uint8_t* data, std::size_t size) {
  uLongf length = compressBound(size);
  Bytes out(length);
  EXPECT_EQ(compress2(out.data(), &length, data, size, 9), Z_OK);
  out.resize(length);
  return out;
}

// A zisofs file as mkzftree (version 1) or xorriso's version 2 writes it; blocks holding only
// zeros are stored as no bytes.
struct Crafted {
  Bytes stored;
  // What the directory entry says about the file. The header in stored repeats the size and block
  // size, so a case can make the two disagree.
  TZisofs entry;
  std::size_t tableAt = 0;
  std::size_t pointerWidth = 4;
  // Has no element for the closing pointer, and keeps the original places after a case has changed
  // stored.
  std::vector<std::size_t> blockAt;  // where each block's bytes start
};

// Lays out header, pointer table and compressed blocks, in that order. Version 1 has a 16-byte
// header and 4-byte pointers, version 2 a 24-byte header and 8-byte pointers. With four blocks the
// table holds five pointers, so the first block starts at 16 + 5 * 4 = 36 or at 24 + 5 * 8 = 64.
Crafted Compress(const std::string& content, bool version2) {
  Crafted c;
  c.entry.Version2 = version2;
  c.entry.Algorithm[0] = version2 ? 'P' : 'p';
  c.entry.Algorithm[1] = version2 ? 'Z' : 'z';
  c.entry.BlockLog2 = kBlockLog2;
  c.entry.Size = content.size();
  c.pointerWidth = version2 ? 8 : 4;
  if (version2) {
    c.stored = {0xEF, 0x22, 0x55, 0xA1, 0xBC, 0x1B, 0x95, 0xA0, 0, 6, 1, kBlockLog2};
    PutLe(c.stored, content.size(), 8);
    PutLe(c.stored, 0, 4);
  } else {
    c.stored = {0x37, 0xE4, 0x53, 0x96, 0xC9, 0xDB, 0xD6, 0x07};
    PutLe(c.stored, content.size(), 4);
    c.stored.insert(c.stored.end(), {4, kBlockLog2, 0, 0});
  }
  // Counted in words of 4 bytes: 4 for version 1 and 6 for version 2.
  c.entry.HeaderWords = static_cast<uint8_t>(c.stored.size() / 4);
  c.tableAt = c.stored.size();
  // Rounds up, so a short last block is counted too.
  const std::size_t blocks = (content.size() + kBlock - 1) / kBlock;
  std::vector<Bytes> data;
  for (std::size_t i = 0; i < blocks; ++i) {
    const std::string part = content.substr(i * kBlock, kBlock);
    // A part holding only zeros adds no bytes, which leaves its pointer equal to the next one.
    data.push_back(part.find_first_not_of('\0') == std::string::npos
                       ? Bytes{}
                       : Deflate(reinterpret_cast<const uint8_t*>(part.data()), part.size()));
  }
  uint64_t at = c.tableAt + (blocks + 1) * c.pointerWidth;
  for (const Bytes& block : data) {
    c.blockAt.push_back(static_cast<std::size_t>(at));
    PutLe(c.stored, at, static_cast<int>(c.pointerWidth));
    at += block.size();
  }
  // One pointer more than there are blocks: a block ends where the next pointer says, and this one
  // closes the last block at the end of the file.
  PutLe(c.stored, at, static_cast<int>(c.pointerWidth));
  for (const Bytes& block : data) c.stored.insert(c.stored.end(), block.begin(), block.end());
  return c;
}

// Overwrites a pointer in place, so nothing else in the file moves. Pointer i is both the start of
// block i and the end of block i - 1.
void SetPointer(Crafted& c, std::size_t index, uint64_t value) {
  for (std::size_t i = 0; i < c.pointerWidth; ++i)
    c.stored[c.tableAt + index * c.pointerWidth + i] = static_cast<uint8_t>(value >> (8 * i));
}

std::string Inflate(const Crafted& c) {
  const Bytes& stored = c.stored;
  ZisofsInflater inflater(
      [&stored](uint64_t offset, uint8_t* out, std::size_t size) -> std::size_t {
        // Must come before the subtraction below, which would wrap round for an offset past the
        // end.
        if (offset >= stored.size()) return 0;
        const std::size_t take = std::min<std::size_t>(size, stored.size() - offset);
        std::memcpy(out, stored.data() + offset, take);
        return take;
      },
      stored.size(), c.entry, "/dir/file.bin");
  std::string out(static_cast<std::size_t>(inflater.Size()), '\0');
  // Cuts the buffer to the bytes really read, so that a short read shows up as a difference in
  // length.
  out.resize(inflater.Read(0, reinterpret_cast<uint8_t*>(out.data()), out.size()));
  return out;
}

// The same bytes on every call, so tests can call it again for comparison. It comes to 98411
// bytes: three full blocks and one of 107 bytes.
std::string Content() {
  std::string text;
  for (int i = 0; text.size() < 2 * kBlock; ++i) text += "line " + std::to_string(i) + "\n";
  return text + std::string(kBlock + 100, '\0') + "end";  // a block of zeros, and a short last one
}

TEST(ZisofsTest, BothVersionsInflateToTheFile) {
  for (const bool version2 : {false, true}) {
    SCOPED_TRACE(version2 ? "version 2" : "version 1");
    EXPECT_EQ(Inflate(Compress(Content(), version2)), Content());
  }
}

// Each case spoils one fresh version 1 file and names a part of the message it must cause.
TEST(ZisofsTest, DamageIsAReadErrorNamingTheFile) {
  struct Case {
    std::string name;
    std::function<void(Crafted&)> damage;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"pointer past the file", [](Crafted& c) { SetPointer(c, 1, c.stored.size() + 4096); }, "outside the file"},
      {"pointer into the table", [](Crafted& c) { SetPointer(c, 0, c.tableAt); }, "outside the file"},
      {"pointers backwards", [](Crafted& c) { SetPointer(c, 2, c.blockAt[1] - 1); }, "go backwards"},
      // The first block holds what inflates to more than a block.
      {"block inflating beyond its size",
       [](Crafted& c) {
         // 500 bytes more than a block may hold, compressed as one valid stream, so that only the
         // inflated length is wrong.
         const std::string big = Content().substr(0, kBlock + 500);
         const Bytes blob = Deflate(reinterpret_cast<const uint8_t*>(big.data()), big.size());
         const std::size_t start = c.blockAt[0];
         c.stored.resize(start);
         c.stored.insert(c.stored.end(), blob.begin(), blob.end());
         // Block 0 must end where the new stream ends. With the old pointer its compressed bytes
         // would be cut at the wrong place.
         SetPointer(c, 1, c.stored.size());
       },
       "beyond its size"},
      {"absurd size",
       [](Crafted& c) {
         // Entry and header change together, since a difference between them is a case of its own.
         // This size needs 131072 blocks and a table of 524292 bytes, far more than the file has.
         c.entry.Size = 0xFFFFFFFFu;
         // The size field of version 1 follows the 8 bytes of the signature.
         for (int i = 0; i < 4; ++i) c.stored[8 + i] = 0xFF;
       },
       "block table larger than the file"},
      {"size unlike the entry's", [](Crafted& c) { c.entry.Size += 1; }, "disagree on its size"},
      {"no header", [](Crafted& c) { c.stored[0] ^= 0xFF; }, "header is missing"},
      {"block size zisofs does not know", [](Crafted& c) { c.stored[13] = 30; }, "block size"},
      {"not zlib", [](Crafted& c) { c.stored[c.blockAt[0] + 5] ^= 0x55; }, "zlib stream"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Crafted crafted = Compress(Content(), false);
    c.damage(crafted);
    try {
      // Building the inflater and reading from it both happen in here, so the error may come from
      // either. An exception of another type is not caught below and fails the test.
      Inflate(crafted);
      ADD_FAILURE() << "read without complaint";
    } catch (const ContentError& error) {
      const std::string text = error.what();
      EXPECT_NE(text.find("\"/dir/file.bin\""), std::string::npos) << text;
      EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace voluminar
