/*
 * Paints one line of text shortened to the present width, keeping the full text so that each
 * repaint can shorten it afresh.
 */
#include "ui/elided_label.h"

#include <QPainter>
#include <QStyle>

namespace voluminar::ui {

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, const QString& text, QWidget* parent)
    : QFrame(parent), mode_(mode) {
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // the panel decides the width
  setText(text);
}

void ElidedLabel::setText(const QString& text) {
  text_ = text;
  setToolTip(text.trimmed());
  update();
}

QString ElidedLabel::ShownText() const {
  // Measured against the inside of the frame, the same rectangle paintEvent draws in.
  return fontMetrics().elidedText(text_, mode_, contentsRect().width());
}

QSize ElidedLabel::sizeHint() const {
  const QMargins frame = contentsMargins();
  return {fontMetrics().horizontalAdvance(text_) + frame.left() + frame.right(),
          fontMetrics().height() + frame.top() + frame.bottom()};
}

// Width zero lets a layout squeeze the label below its text; the height of one line stays.
QSize ElidedLabel::minimumSizeHint() const { return {0, sizeHint().height()}; }

void ElidedLabel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  style()->drawItemText(&painter, contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(),
                        ShownText(), foregroundRole());
}

}  // namespace voluminar::ui
