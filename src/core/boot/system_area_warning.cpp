#include "core/boot/system_area_warning.h"

namespace voluminar {

std::string SystemAreaLossWarning(const TCindervale& project) {
  if (project.FSystemArea.empty() || project.FDataFile.empty()) return {};
  if (project.FSystemArea == "data")
    return "The image's system area (its first 16 blocks, which hold data) is not kept; the saved image has "
           "zeros there.";
  return "The image's system area (MBR/GPT for USB boot) is not kept; the saved image boots from CD/DVD only.";
}

}  // namespace voluminar
