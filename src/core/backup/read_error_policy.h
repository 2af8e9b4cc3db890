#pragma once
// What a backup does when a read fails: stop with the LBA, or (errors ignored) count it, ask at
// every 100th error whether to go on, and let the caller put made-up blocks in its place.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace voluminar {

class Interaction;

// Ends a backup; what() is the message to show, empty when nothing more is to be said.
class BackupStopped : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class ReadCommand { Read10, ReadCD };

class ReadErrorPolicy {
 public:
  ReadErrorPolicy(Interaction& interaction, bool ignoreErrors) : interaction_(interaction), ignore_(ignoreErrors) {}

  // Counts the failed read at lba and shows the count. Throws BackupStopped when the backup
  // ends; returns when the blocks are to be replaced.
  void Failed(uint32_t lba, ReadCommand command);
  long Count() const { return count_; }

 private:
  Interaction& interaction_;
  bool ignore_;
  long count_ = 0;
};

}  // namespace voluminar
