/*
 * Lays out a fixed-size dialog with three texts and an OK button. The widgets are children of the
 * dialog, so Qt deletes them with it. The dialog also filters the button's events, which lets
 * Return, Enter and Escape close it while the button has the focus.
 */
#include "ui/about_box.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace voluminar::ui {
namespace {

QFont Arial(int pixels, bool bold) {
  QFont font("Arial");
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

}  // namespace

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
  setWindowTitle("About Voluminar");
  setFixedSize(361, 198);
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);

  Label1 = new QLabel("Voluminar v1.0", this);
  Label1->setFont(Arial(20, true));
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setGeometry(0, 36, width(), 30);
  Label2 = new QLabel("version 1.0", this);
  Label2->setFont(Arial(11, false));
  Label2->setGeometry(130, 84, 200, 16);
  Label3 = new QLabel("build 1001", this);
  Label3->setFont(Arial(11, false));
  Label3->setGeometry(130, 102, 200, 16);

  Button1 = new QPushButton("OK", this);
  // Centred: (361 - 80) / 2 puts the left edge at 140.
  Button1->setGeometry((width() - 80) / 2, 150, 80, 27);
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  // The box sees the keys before its button does.
  Button1->installEventFilter(this);
}

bool TfrmAbout::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
      // Escape ends in accept() as well, where QDialog by itself would reject.
      accept();
      // Stops the key here, so the button does not handle it a second time.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace voluminar::ui
