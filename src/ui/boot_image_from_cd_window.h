#pragma once
// "Create boot image from CDROM": copies the floppy image a bootable CD emulates.

#include "ui/device_file_dialog.h"

namespace voluminar::ui {

inline constexpr char kBootImageFilter[] = "Boot image file(*.btf)";

class TfrmBootImgFromCD : public DeviceFileDialog {
  Q_OBJECT

 public:
  explicit TfrmBootImgFromCD(const DriveWindowOptions& options, QWidget* parent = nullptr);

  void btnBrowseClick();
  void btnStartClick();
};

}  // namespace voluminar::ui
