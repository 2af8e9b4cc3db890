#pragma once
// Inflating a zisofs file: its own header, the table of where each compressed block starts,
// and each block a zlib stream. Both the original format (32-bit pointers) and version 2
// (64-bit). The stored bytes are outside input: every pointer and size is checked against
// the stored length and the block size before anything is read or allocated.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/model/dir_rec.h"

namespace voluminar {

// Stored bytes from offset on; returns how many the image holds.
using StoredReader = std::function<std::size_t(uint64_t offset, uint8_t* out, std::size_t size)>;

class ZisofsInflater {
 public:
  // Checks the file's header against what its Rock Ridge entry said; throws ContentError
  // naming the file when they disagree or the format is one this reader does not know.
  ZisofsInflater(StoredReader stored, uint64_t storedSize, const TZisofs& entry, std::string name);

  uint64_t Size() const { return size_; }
  // Up to size inflated bytes from offset at on; fewer only at the end of the file.
  std::size_t Read(uint64_t at, uint8_t* out, std::size_t size);

 private:
  // Makes block the one held in block_.
  void Inflate(uint64_t block);
  uint64_t Pointer(uint64_t index);
  void ReadStored(uint64_t offset, uint8_t* out, std::size_t size);
  [[noreturn]] void Damaged(const std::string& why) const;

  StoredReader stored_;
  uint64_t storedSize_ = 0;
  std::string name_;
  bool version2_ = false;
  uint64_t size_ = 0;
  uint32_t headerBytes_ = 0;
  uint32_t blockBytes_ = 0;
  uint64_t blockCount_ = 0;
  uint64_t held_ = UINT64_MAX;  // the block in block_
  std::vector<uint8_t> block_;
  std::vector<uint8_t> compressed_;
};

}  // namespace voluminar
