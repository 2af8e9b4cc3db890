#pragma once
// "Create boot image": copies a whole removable disk (a bootable floppy) into a boot image.

#include <string>

#include "ui/drive_run_dialog.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace voluminar::ui {

// A removable drive's line in the tree: its device and what its medium holds.
QString RemovableDriveText(const std::string& device, uint64_t totalBytes);

class TfrmDisk : public DriveRunDialog {
  Q_OBJECT

 public:
  explicit TfrmDisk(const DriveWindowOptions& options, QWidget* parent = nullptr);

  // The device of the drive node chosen; empty while none is.
  std::string ChosenDevice() const;

  QLabel* Label1;  // Please select a drive:
  QTreeWidget* TreeView1;
  QLabel* lblNoDrive;  // shown when there is no removable drive
  QProgressBar* ProgressBar1;
  QLabel* lblStatus;  // how the last run ended
  QPushButton* btnCreate;
  QPushButton* btnCancel;

  void btnCreateClick();

 private:
  void TreeView1Change();
};

}  // namespace voluminar::ui
