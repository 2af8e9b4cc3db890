// The drive facade's boot image capture: the drive must be ready and hold a disc.

#include "core/boot/capture_from_disc.h"
#include "core/boot/capture_messages.h"
#include "core/drive/cd_lib.h"
#include "core/platform/interaction.h"

namespace voluminar {

bool TCDLib::ExtractBootImage(const std::string& fileName, Gauge& bar) {
  if (FCurrent == nullptr || !FContext) return false;
  if (!TestUnitReady(*FContext, *FCurrent)) {
    FInteraction.Error(kDeviceNotReadyMessage);
    return false;
  }
  TDiscInfo info;
  if (!GetDiscInfo(*FCurrent, info)) return false;
  return ExtractBootImageFromDisc(*FContext, *FCurrent, fileName, bar);
}

}  // namespace voluminar
