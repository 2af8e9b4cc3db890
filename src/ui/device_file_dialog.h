#pragma once
// The drive windows that copy from a drive into a file: a device list, a file name with
// Browse..., a progress bar, an optional row of their own, and Start / Close.

#include "ui/drive_run_dialog.h"

class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;

namespace voluminar::ui {

class DeviceFileDialog : public DriveRunDialog {
  Q_OBJECT

 public:
  DeviceFileDialog(const DriveWindowOptions& options, QWidget* parent);

  QLabel* Label1;  // Device:
  QComboBox* ComboBox1;
  QLabel* Label2;  // File Name:
  QLineEdit* Edit1;
  QPushButton* btnBrowse;
  QProgressBar* ProgressBar1;
  QLabel* lblStatus;  // how the last run ended
  QPushButton* btnStart;
  QPushButton* btnClose;

 protected:
  // Lays the controls out, with extraRow (or nothing) between the bar and the buttons.
  void LayOut(QLayout* extraRow);
};

}  // namespace voluminar::ui
