#pragma once
// One line of text that, when it does not fit, gives way where the caller says: a path in the
// middle, keeping its start and its file name. The whole text is the tool tip.

#include <QFrame>
#include <QString>

namespace voluminar::ui {

class ElidedLabel : public QFrame {
  Q_OBJECT

 public:
  explicit ElidedLabel(Qt::TextElideMode mode, const QString& text = {}, QWidget* parent = nullptr);

  QString text() const { return text_; }
  void setText(const QString& text);
  // What the width shows now.
  QString ShownText() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Qt::TextElideMode mode_;
  QString text_;
};

}  // namespace voluminar::ui
