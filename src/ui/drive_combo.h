#pragma once
// The drive drop-down of the drive windows: the facade that reaches the drives, and one line
// per drive naming it.

#include <memory>

#include "core/drive/scsi_transport.h"

class QComboBox;

namespace voluminar {
class Interaction;
class TCDLib;
struct TDeviceEntry;
}  // namespace voluminar

namespace voluminar::ui {

// Opens the drives through settings and lists them in combo (writers only when asked), the
// first one selected. nullptr, and combo left empty, when the drives cannot be used: the
// facade said why.
std::unique_ptr<TCDLib> OpenDriveList(QComboBox& combo, Interaction& interaction, const TransportSettings& settings,
                                      bool writersOnly);

// The drive combo shows, or nullptr when there is none.
const TDeviceEntry* ChosenDrive(const TCDLib* drives, const QComboBox& combo);

}  // namespace voluminar::ui
