/*
 * Loads the start of a file into a read-only, unwrapped, fixed-pitch text box, all within the
 * constructor. A file that cannot be opened still gives a window, with the reason as its text.
 */
#include "ui/text_viewer.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace voluminar::ui {

TextViewer::TextViewer(const QString& path, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QFileInfo(path).fileName());
  // Closing deletes the object, so it must be created with new and not used after that.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  resize(720, 540);
  Text = new QPlainTextEdit;
  Text->setReadOnly(true);
  Text->setLineWrapMode(QPlainTextEdit::NoWrap);
  Text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Text);

  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    Text->setPlainText(path + ": " + file.errorString());
    return;
  }
  QString content = QString::fromLocal8Bit(file.read(kMaxBytes));
  // Compares the full size, so a file of exactly kMaxBytes gets no note.
  if (file.size() > kMaxBytes) content += "\n[... only the first 16 MB are shown]";
  Text->setPlainText(content);
}

}  // namespace voluminar::ui
