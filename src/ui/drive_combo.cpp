/*
 * Lists the drives found by the facade in a combo box in device-list order, so that the box's
 * current row number serves as the index of the chosen entry in that same list.
 */
#include "ui/drive_combo.h"

#include <QComboBox>
#include <algorithm>

#include "core/drive/cd_lib.h"
#include "ui/app_globals.h"

namespace voluminar::ui {

std::unique_ptr<TCDLib> OpenDriveList(QComboBox& combo, Interaction& interaction, const TransportSettings& settings,
                                      bool writersOnly) {
  combo.clear();
  auto drives = std::make_unique<TCDLib>(interaction, settings);
  if (!drives->Initialize()) return nullptr;
  drives->ListDevices(writersOnly);
  const TDeviceList& list = drives->Devices();
  // The smaller of Count and kMaxDevices bounds the loop over Entries.
  for (std::size_t index = 0; index < std::min<std::size_t>(list.Count, kMaxDevices); ++index)
    combo.addItem(FromEngine(DeviceDisplayName(list.Entries[index])));
  if (combo.count() > 0) combo.setCurrentIndex(0);
  return drives;
}

const TDeviceEntry* ChosenDrive(const TCDLib* drives, const QComboBox& combo) {
  const int index = combo.currentIndex();
  // A box with no current row reports -1, which ends here as nullptr.
  if (drives == nullptr || index < 0 || index >= drives->Devices().Count) return nullptr;
  return &drives->Devices().Entries[static_cast<std::size_t>(index)];
}

}  // namespace voluminar::ui
