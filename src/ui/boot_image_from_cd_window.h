#pragma once
// "Create boot image from CDROM": copies the floppy image a bootable CD emulates.

#include "ui/drive_run_dialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace voluminar::ui {

inline constexpr char kBootImageFilter[] = "Boot image file(*.btf)";

class TfrmBootImgFromCD : public DriveRunDialog {
  Q_OBJECT

 public:
  explicit TfrmBootImgFromCD(const DriveWindowOptions& options, QWidget* parent = nullptr);

  QLabel* Label1;  // Device:
  QComboBox* ComboBox1;
  QLabel* Label2;  // File Name:
  QLineEdit* Edit1;
  QPushButton* btnBrowse;
  QProgressBar* ProgressBar1;
  QLabel* lblStatus;  // how the last run ended
  QPushButton* btnStart;
  QPushButton* btnClose;

  void btnBrowseClick();
  void btnStartClick();
};

}  // namespace voluminar::ui
