#pragma once
// Where the drive windows find their drives besides the real ones: the [Drives] section of
// the settings file, Emulated (medium files of emulated drives, separated by ';') and
// AspiManager (an ASPI manager library to reach the drives through instead of SG_IO).

#include "core/drive/scsi_transport.h"

namespace voluminar::ui {

class TIniFile;

TransportSettings ReadDriveSettings(const TIniFile& ini);

}  // namespace voluminar::ui
