/*
 * Paints the program's pictures at run time with QPainter. Both public functions make a fresh
 * pixmap and have the same helper draw the disc into a box they choose, so the disc looks alike at
 * any size. The splash adds a background and three lines of text at fixed pixel positions.
 */
#include "ui/pictures.h"

#include <QConicalGradient>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>

namespace voluminar::ui {
namespace {

// Sizes follow the box width: a box 120 wide gets a rim line of 2.5, a hub 40.8 across and a hole
// 14.4 across. The pen set for the rim stays in force and outlines the hub and hole too.
void DrawDisc(QPainter& painter, const QRectF& box) {
  const QPointF centre = box.center();
  QConicalGradient shine(centre, 30);
  shine.setColorAt(0.00, QColor(220, 225, 235));
  shine.setColorAt(0.15, QColor(170, 215, 255));
  shine.setColorAt(0.30, QColor(245, 215, 255));
  shine.setColorAt(0.50, QColor(200, 205, 215));
  shine.setColorAt(0.65, QColor(255, 240, 180));
  shine.setColorAt(0.80, QColor(180, 255, 220));
  // Same colour as the stop at 0.00, so no seam shows where the sweep closes.
  shine.setColorAt(1.00, QColor(220, 225, 235));
  painter.setPen(QPen(QColor(90, 95, 110), box.width() / 48));
  painter.setBrush(shine);
  painter.drawEllipse(box);
  const double hub = box.width() * 0.34;
  painter.setBrush(QColor(235, 238, 242));
  painter.drawEllipse(centre, hub / 2, hub / 2);
  const double hole = box.width() * 0.12;
  painter.setBrush(QColor(60, 65, 80));
  painter.drawEllipse(centre, hole / 2, hole / 2);
}

}  // namespace

QPixmap DiscPicture(int size) {
  QPixmap picture(size, size);
  // A new pixmap's content is undefined; without this the corners around the disc could show
  // garbage.
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  // Size 64 gives a margin of 4 and a disc 56 wide; the margin keeps the outer half of the rim
  // line inside the picture.
  const double margin = size / 16.0;
  DrawDisc(painter, QRectF(margin, margin, size - 2 * margin, size - 2 * margin));
  return picture;
}

QPixmap SplashPicture() {
  QPixmap picture(500, 154);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);

  QLinearGradient sky(0, 0, 0, 154);
  sky.setColorAt(0, QColor(16, 42, 96));
  sky.setColorAt(1, QColor(4, 14, 40));
  painter.fillRect(picture.rect(), sky);
  DrawDisc(painter, QRectF(22, 17, 120, 120));

  QFont title("Arial");
  title.setPixelSize(46);
  title.setBold(true);
  painter.setFont(title);
  painter.setPen(Qt::white);
  painter.drawText(QRect(165, 28, 320, 58), Qt::AlignLeft | Qt::AlignVCenter, "Voluminar");

  QFont line("Arial");
  line.setPixelSize(15);
  painter.setFont(line);
  painter.setPen(QColor(170, 200, 240));
  painter.drawText(QRect(168, 88, 320, 22), Qt::AlignLeft | Qt::AlignVCenter, "CD and DVD images, made and written");
  painter.drawText(QRect(168, 110, 320, 22), Qt::AlignLeft | Qt::AlignVCenter, "version 1.0");
  return picture;
}

}  // namespace voluminar::ui
