#include "core/backup/read_error_policy.h"

#include "core/platform/interaction.h"

namespace voluminar {

std::string ErrorCountText(long count) {
  return count == 1 ? "1 error encountered." : std::to_string(count) + " errors encountered.";
}

std::string LbaRangesText(const std::vector<LbaRange>& ranges, std::size_t shown) {
  std::string text;
  for (std::size_t i = 0; i < ranges.size() && i < shown; ++i) {
    if (i != 0) text += ", ";
    text += std::to_string(ranges[i].first);
    if (ranges[i].last != ranges[i].first) text += "-" + std::to_string(ranges[i].last);
  }
  if (ranges.size() > shown) text += " and " + std::to_string(ranges.size() - shown) + " more";
  return text;
}

void ReadErrorPolicy::Failed(uint32_t lba, ReadCommand command) {
  ++count_;
  interaction_.ProgressText(ErrorCountText(count_));
  if (!ignore_)
    throw BackupStopped(command == ReadCommand::Read10 ? "Read CD/DVD error at LBA = " + std::to_string(lba)
                                                       : "Read media error. LBA = " + std::to_string(lba));
  if (count_ % 100 == 0 &&
      interaction_.AskYesNo("Too many errors encountered, are you still want to continue?") != Answer::Yes)
    throw BackupStopped("");
  if (!filled_.empty() && filled_.back().last + 1 == lba)
    filled_.back().last = lba;
  else
    filled_.push_back({lba, lba});
}

}  // namespace voluminar
