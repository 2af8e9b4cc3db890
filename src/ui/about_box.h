/*
 * A dialog of three labels and one button; it overrides eventFilter to see the button's keys
 * first.
 */
#pragma once
// "About Voluminar".

#include <QDialog>

class QLabel;
class QPushButton;

namespace voluminar::ui {

class TfrmAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmAbout(QWidget* parent = nullptr);

  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QPushButton* Button1;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace voluminar::ui
