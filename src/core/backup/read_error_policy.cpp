#include "core/backup/read_error_policy.h"

#include "core/platform/interaction.h"

namespace voluminar {

void ReadErrorPolicy::Failed(uint32_t lba, ReadCommand command) {
  ++count_;
  interaction_.ProgressText(count_ == 1 ? "1 error encountered." : std::to_string(count_) + " errors encountered.");
  if (!ignore_)
    throw BackupStopped(command == ReadCommand::Read10 ? "Read CD/DVD error at LBA = " + std::to_string(lba)
                                                       : "Read media error. LBA = " + std::to_string(lba));
  if (count_ % 100 == 0 &&
      interaction_.AskYesNo("Too many errors encountered, are you still want to continue?") != Answer::Yes)
    throw BackupStopped("");
}

}  // namespace voluminar
