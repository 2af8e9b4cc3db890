/*
 * Shows a fixed-size, frameless picture in the middle of the primary screen and draws a bevel over
 * its edges. The picture is loaded once by the constructor and painted again from picture_ at each
 * paint event.
 */
#include "ui/splash_window.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "ui/pictures.h"

namespace voluminar::ui {

TfrmFlash::TfrmFlash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), picture_(SplashPicture()) {
  setFixedSize(477, 152);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  // Subtracts the window's own centre, (238, 75): on a 1920 by 1080 screen at the origin, (959,
  // 539) gives a corner at (721, 464).
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
}

void TfrmFlash::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, picture_);  // at its own size; the window shows what fits
  // A raised bevel over the whole area.
  const QRect edge = rect().adjusted(0, 0, -1, -1);
  // Light top and left edges against dark bottom and right ones look raised; the partial alpha
  // lets the picture show through.
  painter.setPen(QColor(255, 255, 255, 170));
  painter.drawLine(edge.topLeft(), edge.topRight());
  painter.drawLine(edge.topLeft(), edge.bottomLeft());
  painter.setPen(QColor(0, 0, 0, 200));
  painter.drawLine(edge.bottomLeft(), edge.bottomRight());
  painter.drawLine(edge.topRight(), edge.bottomRight());
}

}  // namespace voluminar::ui
