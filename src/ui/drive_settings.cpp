/*
 * Builds the transport settings from two ini entries, splitting the media entry into a list and
 * taking the manager entry whole.
 */
#include "ui/drive_settings.h"

#include "core/drive/medium_list.h"
#include "ui/ini_file.h"

namespace voluminar::ui {

TransportSettings ReadDriveSettings(const TIniFile& ini) {
  TransportSettings settings;
  settings.emulatedMedia = SplitMediumList(ini.ReadString("Drives", "Emulated").value_or(""), ';');
  settings.aspiManager = ini.ReadString("Drives", "AspiManager").value_or("");
  return settings;
}

}  // namespace voluminar::ui
