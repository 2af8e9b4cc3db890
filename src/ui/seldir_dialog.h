#pragma once
// "Extract to ...": the folder that extracted files go to, and what happens to files that
// are already there.

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace voluminar {
class Interaction;
}

namespace voluminar::ui {

class TfrmSelDir : public QDialog {
  Q_OBJECT

 public:
  // The folder picker and the error box come from the caller so that tests answer them.
  using FolderPicker = std::function<QString(QWidget* parent, const QString& caption)>;
  TfrmSelDir(Interaction& interaction, FolderPicker picker, QWidget* parent = nullptr);

  QString Folder() const;
  // 0: ask before an existing file is replaced; 1: replace it.
  uint8_t OverwriteMode() const;
  QString LastFolder() const { return lastFolder_; }

  void Button1Click();
  void SpeedButton1Click();
  void done(int result) override;

  QLabel* Label1;
  QPushButton* Button1;  // Browse
  QLineEdit* Edit1;
  QToolButton* SpeedButton1;  // one folder level up
  QLabel* Label2;
  QRadioButton* RadioButton2;  // Prompt
  QRadioButton* RadioButton1;  // Overwrite
  QPushButton* Button2;  // OK
  QPushButton* Button3;  // Cancel

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // OK: a blank folder keeps the dialog open, a missing one is made.
  bool FormClose();

  Interaction& interaction_;
  FolderPicker picker_;
  QString lastFolder_;
};

}  // namespace voluminar::ui
