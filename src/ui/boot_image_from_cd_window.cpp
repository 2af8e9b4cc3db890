#include "ui/boot_image_from_cd_window.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/drive/cd_lib.h"
#include "ui/app_globals.h"
#include "ui/dialog_runner.h"
#include "ui/drive_combo.h"

namespace voluminar::ui {

TfrmBootImgFromCD::TfrmBootImgFromCD(const DriveWindowOptions& options, QWidget* parent)
    : DriveRunDialog(options, parent) {
  setWindowTitle("Create boot image from CDROM");

  Label1 = new QLabel("Device:", this);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setMinimumWidth(300);
  Label2 = new QLabel("File Name:", this);
  Edit1 = new QLineEdit(this);
  btnBrowse = new QPushButton("Browse...", this);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  lblStatus = new QLabel(this);
  btnStart = new QPushButton("Start", this);
  btnStart->setDefault(true);
  btnClose = new QPushButton("Close", this);

  auto* fields = new QGridLayout;
  fields->addWidget(Label1, 0, 0);
  fields->addWidget(ComboBox1, 0, 1, 1, 2);
  fields->addWidget(Label2, 1, 0);
  fields->addWidget(Edit1, 1, 1);
  fields->addWidget(btnBrowse, 1, 2);
  fields->setColumnStretch(1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(lblStatus, 1);
  buttons->addWidget(btnStart);
  buttons->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addWidget(ProgressBar1);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(btnBrowse, &QPushButton::clicked, this, &TfrmBootImgFromCD::btnBrowseClick);
  connect(btnStart, &QPushButton::clicked, this, &TfrmBootImgFromCD::btnStartClick);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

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
    return busy && FDrives->ExtractBootImage(target, Messages());
  });
  if (!Closed()) lblStatus->setText(captured ? "Boot image created." : "No boot image was written.");
}

}  // namespace voluminar::ui
