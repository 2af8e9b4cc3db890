#pragma once
// What the main window hands each drive window (backup, boot images, burn). The tests give
// their own choosers, box recorder and device folders.

#include <string>

#include "core/drive/scsi_transport.h"

namespace voluminar {
class Interaction;
}

namespace voluminar::ui {

class DialogRunner;

struct DriveWindowOptions {
  TransportSettings drives;           // from the settings file's [Drives] section
  DialogRunner* dialogs = nullptr;    // nullptr: the desktop's file choosers
  Interaction* boxes = nullptr;       // nullptr: the window's own message boxes
  std::string sysRoot = "/sys";       // where removable disks are looked for
  std::string devRoot = "/dev";
};

}  // namespace voluminar::ui
