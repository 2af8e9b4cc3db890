/*
 * Lays out a small frameless window with a disc picture and one blue line of text, centred on the
 * primary screen. Its owner shows it and replaces the text through SetText(); the window has no
 * button or timer of its own.
 */
#include "ui/wait_window.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>

#include "ui/pictures.h"

namespace voluminar::ui {

TfrmWait::TfrmWait(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setFixedSize(332, 111);
  auto* bevel = new QFrame(this);
  bevel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  bevel->setLineWidth(2);
  // The bevel is in no layout, so its size is set by hand; this holds because the window's size is
  // fixed.
  bevel->setGeometry(rect());

  auto* layout = new QHBoxLayout(bevel);
  layout->setContentsMargins(18, 10, 18, 10);
  layout->setSpacing(14);
  auto* icon = new QLabel(bevel);
  icon->setPixmap(DiscPicture(32));
  icon->setFixedSize(32, 32);
  layout->addWidget(icon);

  // Stands only until the first SetText().
  Label1 = new QLabel("Preparing data for CDFS file system ... 0%", bevel);
  QPalette blue = Label1->palette();
  blue.setColor(QPalette::WindowText, Qt::blue);
  Label1->setPalette(blue);
  Label1->setWordWrap(true);
  layout->addWidget(Label1, 1);

  // The available area leaves out panels and task bars, so the window is centred in the space that
  // remains.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void TfrmWait::SetText(const QString& text) { Label1->setText(text); }

QString TfrmWait::Text() const { return Label1->text(); }

}  // namespace voluminar::ui
