/*
 * Captures a removable disk into a boot image file. The constructor lists the drives once as nodes
 * under a fixed root, and each node carries its device name as item data. A change of selection
 * switches the Create button, and a click on it asks for the target file and runs the capture
 * through RunOperation. ChosenDevice is the one place where the selection is turned back into a
 * device name.
 */
#include "ui/boot_image_from_floppy_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/boot/capture_floppy.h"
#include "core/boot/removable_drives.h"
#include "ui/app_globals.h"
#include "ui/boot_image_from_cd_window.h"
#include "ui/dialog_runner.h"

namespace voluminar::ui {
namespace {

// The visible text also holds the size, so the bare device name is kept under this role for
// ChosenDevice to read back.
constexpr int kDeviceRole = Qt::UserRole;

}  // namespace

QString RemovableDriveText(const std::string& device, uint64_t totalBytes) {
  return FromEngine(device + " " + DriveSizeText(totalBytes));
}

TfrmDisk::TfrmDisk(const DriveWindowOptions& options, QWidget* parent) : DriveRunDialog(options, parent) {
  setWindowTitle("Create boot image");

  Label1 = new QLabel("Please select a drive:", this);
  TreeView1 = new QTreeWidget(this);
  TreeView1->setHeaderHidden(true);
  TreeView1->setColumnCount(1);
  TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  auto* root = new QTreeWidgetItem(TreeView1, {"All Removable Drives"});
  root->setFlags(Qt::ItemIsEnabled);  // only drives can be chosen
  // The drives are read at construction and not again, so a drive plugged in later appears when
  // the window is next created.
  for (const RemovableDrive& drive : ListRemovableDrives(FOptions.sysRoot, FOptions.devRoot)) {
    auto* node = new QTreeWidgetItem(root, {RemovableDriveText(drive.device, drive.totalBytes)});
    node->setData(0, kDeviceRole, FromEngine(drive.device));
    node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  }
  root->setExpanded(true);
  lblNoDrive = new QLabel("No removable drive found.", this);
  lblNoDrive->setVisible(root->childCount() == 0);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  lblStatus = new QLabel(this);
  btnCreate = new QPushButton("Create", this);
  // Nothing is selected yet; TreeView1Change enables the button once a drive node is.
  btnCreate->setEnabled(false);
  btnCreate->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(lblStatus, 1);
  buttons->addWidget(btnCreate);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(TreeView1, 1);
  layout->addWidget(lblNoDrive);
  layout->addWidget(ProgressBar1);
  layout->addLayout(buttons);
  setFixedSize(360, 300);

  connect(TreeView1, &QTreeWidget::itemSelectionChanged, this, &TfrmDisk::TreeView1Change);
  connect(btnCreate, &QPushButton::clicked, this, &TfrmDisk::btnCreateClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  AttachProgress(*ProgressBar1, {});
}

// The root cannot be selected, so a selected item is a drive node with its device stored. With no
// selection the result is empty, which both callers take as "no drive".
std::string TfrmDisk::ChosenDevice() const {
  const QList<QTreeWidgetItem*> selected = TreeView1->selectedItems();
  if (selected.isEmpty()) return {};
  return ToEngine(selected.front()->data(0, kDeviceRole).toString());
}

void TfrmDisk::TreeView1Change() { btnCreate->setEnabled(!ChosenDevice().empty() && !Running()); }

void TfrmDisk::btnCreateClick() {
  const std::string device = ChosenDevice();
  // Checked again here because the button's state was last worked out when the selection changed,
  // and a run may have started since.
  if (device.empty() || Running()) return;
  QString type = kBootImageFilter;
  const QString target = Dialogs().SaveFileName(this, kBootImageFilter, &type);
  // A cancelled chooser ends the click before the status of the last run is cleared.
  if (target.isEmpty()) return;
  lblStatus->clear();
  // The lambda uses the locals by reference. This holds because RunOperation hands back the work's
  // result, so they are still alive while it runs.
  const bool captured = RunOperation(*btnCreate, [&] {
    return CaptureFloppyBootImage(ToEngine(target), device, Messages(), Messages());
  });
  if (!Closed()) lblStatus->setText(captured ? "Boot image created." : "No boot image was written.");
}

}  // namespace voluminar::ui
