#pragma once
// "Backup": copies the disc in a drive into an .iso or a cue/bin image.

#include <QString>

#include "ui/device_file_dialog.h"

class QCheckBox;
class QLabel;

namespace voluminar::ui {

// The save chooser's types, the .iso one first.
inline constexpr char kBackupIsoFilter[] = "Standard ISO9660 files(*.iso)";
inline constexpr char kBackupFilter[] = "Standard ISO9660 files(*.iso);;Cue/bin files(*.cue *.bin)";

// The name the file name box takes from the save chooser: kept when it ends in .iso, .bin or
// .cue (any case), else with .iso added when the ISO type was chosen and .cue otherwise.
QString BackupTargetName(const QString& chosen, bool isoTypeChosen);

class TfrmBackup : public DeviceFileDialog {
  Q_OBJECT

 public:
  explicit TfrmBackup(const DriveWindowOptions& options, QWidget* parent = nullptr);

  QCheckBox* CheckBox1;  // Ignore errors
  QLabel* Label3;        // the last run's error count

  void btnBrowseClick();
  void btnStartClick();
};

}  // namespace voluminar::ui
