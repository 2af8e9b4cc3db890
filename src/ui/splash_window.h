#pragma once
// The picture that stands while the program starts.

#include <QPixmap>
#include <QWidget>

namespace voluminar::ui {

class TfrmFlash : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmFlash(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap picture_;
};

}  // namespace voluminar::ui
