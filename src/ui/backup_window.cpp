#include "ui/backup_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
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

QString BackupTargetName(const QString& chosen, bool isoTypeChosen) {
  const QString suffix = QFileInfo(chosen).suffix().toLower();
  if (suffix == "iso" || suffix == "bin" || suffix == "cue") return chosen;
  return chosen + (isoTypeChosen ? ".iso" : ".cue");
}

TfrmBackup::TfrmBackup(const DriveWindowOptions& options, QWidget* parent) : DriveRunDialog(options, parent) {
  setWindowTitle("Backup");

  Label1 = new QLabel("Device:", this);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setMinimumWidth(300);
  Label2 = new QLabel("File Name:", this);
  Edit1 = new QLineEdit(this);
  btnBrowse = new QPushButton("Browse...", this);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  CheckBox1 = new QCheckBox("Ignore errors", this);
  CheckBox1->setChecked(true);
  Label3 = new QLabel("0 error encountered.", this);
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
  auto* errors = new QHBoxLayout;
  errors->addWidget(CheckBox1);
  errors->addStretch();
  errors->addWidget(Label3);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(lblStatus, 1);
  buttons->addWidget(btnStart);
  buttons->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addWidget(ProgressBar1);
  layout->addLayout(errors);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(btnBrowse, &QPushButton::clicked, this, &TfrmBackup::btnBrowseClick);
  connect(btnStart, &QPushButton::clicked, this, &TfrmBackup::btnStartClick);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

  AttachProgress(*ProgressBar1, [this](const std::string& text) { Label3->setText(FromEngine(text)); });
  FDrives = OpenDriveList(*ComboBox1, Messages(), FOptions.drives, false);
}

void TfrmBackup::btnBrowseClick() {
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
  const std::string target = ToEngine(Edit1->text());
  const bool ignoreErrors = CheckBox1->isChecked();
  const bool copied = RunOperation(*btnStart, [&] { return FDrives->BackupDisc(target, ignoreErrors); });
  if (!Closed()) lblStatus->setText(copied ? "Backup completed." : "No image was written.");
}

}  // namespace voluminar::ui
