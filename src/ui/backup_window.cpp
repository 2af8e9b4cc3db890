/*
 * Copies the disc in the chosen drive into an image file. The constructor adds an error row to the
 * controls shared through DeviceFileDialog, wires the two buttons, then opens the drive list.
 * Browse does no more than fill the name box; Start reads drive, name and tick box from the
 * controls and hands the copy to RunOperation. The result of that call becomes the status line,
 * while the error count arrives through the callback given to AttachProgress.
 */
#include "ui/backup_window.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "core/drive/cd_lib.h"
#include "ui/app_globals.h"
#include "ui/dialog_runner.h"
#include "ui/drive_combo.h"

namespace voluminar::ui {

QString BackupTargetName(const QString& chosen, bool isoTypeChosen) {
  const QString suffix = QFileInfo(chosen).suffix().toLower();
  // The ending is added, not exchanged: "disc.v2" has the suffix "v2", so with the ISO type it
  // becomes "disc.v2.iso".
  if (suffix == "iso" || suffix == "bin" || suffix == "cue") return chosen;
  return chosen + (isoTypeChosen ? ".iso" : ".cue");
}

TfrmBackup::TfrmBackup(const DriveWindowOptions& options, QWidget* parent) : DeviceFileDialog(options, parent) {
  setWindowTitle("Backup");

  CheckBox1 = new QCheckBox("Ignore errors", this);
  CheckBox1->setChecked(true);
  Label3 = new QLabel("0 error encountered.", this);
  auto* errors = new QHBoxLayout;
  errors->addWidget(CheckBox1);
  errors->addStretch();
  errors->addWidget(Label3);
  LayOut(errors);
  // Made after the shared controls: put the box back between Browse... and Start for Tab.
  setTabOrder(btnBrowse, CheckBox1);
  setTabOrder(CheckBox1, btnStart);

  connect(btnBrowse, &QPushButton::clicked, this, &TfrmBackup::btnBrowseClick);
  connect(btnStart, &QPushButton::clicked, this, &TfrmBackup::btnStartClick);

  AttachProgress(*ProgressBar1, [this](const std::string& text) { Label3->setText(FromEngine(text)); });
  FDrives = OpenDriveList(*ComboBox1, Messages(), FOptions.drives, false);
}

void TfrmBackup::btnBrowseClick() {
  // Passed by address, so after the call it holds the type picked in the chooser, which decides
  // the ending.
  QString type = kBackupIsoFilter;
  const QString chosen = Dialogs().SaveFileName(this, kBackupFilter, &type);
  if (chosen.isEmpty()) return;
  Edit1->setText(BackupTargetName(chosen, type == kBackupIsoFilter));
}

void TfrmBackup::btnStartClick() {
  const TDeviceEntry* drive = ChosenDrive(FDrives.get(), *ComboBox1);
  if (drive == nullptr || Running()) return;
  if (Edit1->text().trimmed().isEmpty()) {
    Messages().Warning("Please enter a file name.");
    return;
  }
  lblStatus->clear();
  FDrives->SelectDevice(drive);
  // Name and tick box are read before the run, so the work itself does not touch the controls.
  const std::string target = ToEngine(Edit1->text());
  const bool ignoreErrors = CheckBox1->isChecked();
  const bool copied = RunOperation(*btnStart, [&] { return FDrives->BackupDisc(target, ignoreErrors); });
  // The window may be closed while the copy runs; its label is then left alone.
  if (!Closed()) lblStatus->setText(copied ? "Backup completed." : "No image was written.");
}

}  // namespace voluminar::ui
