// The drive facade's burn and quick erase: on the selected drive, one long operation at a time.

#include "core/burn/burn_image.h"
#include "core/burn/burn_messages.h"
#include "core/drive/cd_lib.h"
#include "core/platform/interaction.h"

namespace voluminar {

bool TCDLib::BurnImage(const std::string& fileName, Gauge& bar, const BurnOptions& options) {
  if (FCurrent == nullptr || !FContext) return false;
  const std::optional<DriveBusy::Token> busy = BeginLongOperation();
  if (!busy) return false;
  Burner burner(*FContext, *FCurrent, FTrackList, FLog, bar);
  return burner.BurnImage(fileName, options);
}

bool TCDLib::QuickErase() {
  if (FCurrent == nullptr || !FContext) return false;
  const std::optional<DriveBusy::Token> busy = BeginLongOperation();
  if (!busy) return false;
  return QuickEraseDisc(*FContext, *FCurrent, FLog);
}

}  // namespace voluminar
