#pragma once
// "Properties": the volume texts and file-system options of a data project.

#include <QDialog>
#include <array>
#include <string>

#include "core/model/volume_settings.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace voluminar::ui {

class TfrmProp : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmProp(QWidget* parent = nullptr);

  // Loads the controls from what the project holds.
  void FormShow(const VolumeProperties& properties);
  VolumeProperties Values() const;
  // "Default": the File System tab as designed.
  void Button1Click();

  QTabWidget* PageControl1;
  QCheckBox* CheckBox1;  // ISO9660
  QCheckBox* CheckBox2;  // Joliet
  QCheckBox* CheckBox3;  // UDF
  QCheckBox* CheckBox4;  // Rock Ridge
  std::array<QRadioButton*, 2> RadioGroup1;  // ISO 9660 name length
  std::array<QRadioButton*, 2> RadioGroup2;  // Joliet name length
  QPushButton* Button1;  // Default
  QLineEdit* Edit1;  // Volume Label
  QLineEdit* Edit2;  // System ID
  QLineEdit* Edit3;  // Publisher
  QLineEdit* Edit9;  // Data preparer ID
  QLineEdit* Edit4;  // Volume Set ID
  QLineEdit* Edit5;  // Application ID
  QLineEdit* Edit6;  // Copyright file
  QLineEdit* Edit7;  // Abstract File
  QLineEdit* Edit8;  // Bibliographical File
  QPushButton* btnOK;
  QPushButton* btnCancel;

 private:
  QWidget* FileSystemTab();
  QWidget* LabelTab();
  // The edit of each volume text field, by VolumeText.
  std::array<QLineEdit*, kVolumeTextCount> edits_{};
  // The texts as loaded: a field left as shown keeps its bytes, even those that are not UTF-8.
  std::array<std::string, kVolumeTextCount> loaded_{};
};

}  // namespace voluminar::ui
