#pragma once
// What a backup does with a block that cannot be read: stop with its LBA, or (errors ignored)
// count it, ask at every 100th whether to go on, and keep the ranges of blocks the caller
// fills in its place.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace voluminar {

class Interaction;

// Ends a backup; what() is the message to show, empty when nothing more is to be said.
class BackupStopped : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class ReadCommand { Read10, ReadCD };

// Blocks first..last, both included.
struct LbaRange {
  uint32_t first = 0;
  uint32_t last = 0;
  bool operator==(const LbaRange&) const = default;
};

// "1 error encountered." or the count followed by " errors encountered.".
std::string ErrorCountText(long count);
// "17, 30-35, 400": at most `shown` ranges, then how many more there are.
std::string LbaRangesText(const std::vector<LbaRange>& ranges, std::size_t shown);

class ReadErrorPolicy {
 public:
  ReadErrorPolicy(Interaction& interaction, bool ignoreErrors) : interaction_(interaction), ignore_(ignoreErrors) {}

  // Counts the block at lba that could not be read and shows the count. Throws BackupStopped
  // when the backup ends; returns when the block is to be filled, which it notes.
  void Failed(uint32_t lba, ReadCommand command);
  long Count() const { return count_; }
  // The filled blocks in the order they were read, neighbours joined.
  const std::vector<LbaRange>& Filled() const { return filled_; }

 private:
  Interaction& interaction_;
  bool ignore_;
  long count_ = 0;
  std::vector<LbaRange> filled_;
};

}  // namespace voluminar
