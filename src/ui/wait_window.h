#pragma once
// The small window that stands while a save prepares its data.

#include <QWidget>

class QLabel;

namespace voluminar::ui {

class TfrmWait : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmWait(QWidget* parent = nullptr);

  void SetText(const QString& text);
  QString Text() const;

 private:
  QLabel* Label1;
};

}  // namespace voluminar::ui
