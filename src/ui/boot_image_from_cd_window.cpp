/*
 * Saves the boot image of the CD in the chosen drive to a file. The layout, drive list and run
 * handling come from DeviceFileDialog; this code supplies the file chooser and the work itself.
 * Start selects the drive, then takes the long-operation token and extracts inside RunOperation.
 */
#include "ui/boot_image_from_cd_window.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/drive/cd_lib.h"
#include "ui/app_globals.h"
#include "ui/dialog_runner.h"
#include "ui/drive_combo.h"

namespace voluminar::ui {

TfrmBootImgFromCD::TfrmBootImgFromCD(const DriveWindowOptions& options, QWidget* parent)
    : DeviceFileDialog(options, parent) {
  setWindowTitle("Create boot image from CDROM");

  // No extra row is needed here, unlike the backup window, which passes its error row.
  LayOut(nullptr);

  connect(btnBrowse, &QPushButton::clicked, this, &TfrmBootImgFromCD::btnBrowseClick);
  connect(btnStart, &QPushButton::clicked, this, &TfrmBootImgFromCD::btnStartClick);

  AttachProgress(*ProgressBar1, {});
  FDrives = OpenDriveList(*ComboBox1, Messages(), FOptions.drives, false);
}

void TfrmBootImgFromCD::btnBrowseClick() {
  QString type = kBootImageFilter;
  const QString chosen = Dialogs().SaveFileName(this, kBootImageFilter, &type);
  if (!chosen.isEmpty()) Edit1->setText(chosen);
}

void TfrmBootImgFromCD::btnStartClick() {
  const TDeviceEntry* drive = ChosenDrive(FDrives.get(), *ComboBox1);
  if (drive == nullptr || Running()) return;
  if (Edit1->text().trimmed().isEmpty()) {
    Messages().Warning("Please enter a file name.");
    return;
  }
  lblStatus->clear();
  FDrives->SelectDevice(drive);
  const std::string target = ToEngine(Edit1->text());
  const bool captured = RunOperation(*btnStart, [&] {
    // The facade's capture leaves the drive's long-operation token to its caller.
    const auto busy = FDrives->BeginLongOperation();
    // Without the token the extraction is not begun and the run counts as failed. The token is
    // held in a local of the lambda, so it lasts until the extraction has returned.
    return busy && FDrives->ExtractBootImage(target, Messages());
  });
  if (!Closed()) lblStatus->setText(captured ? "Boot image created." : "No boot image was written.");
}

}  // namespace voluminar::ui
