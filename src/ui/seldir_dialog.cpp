/*
 * Asks for a target folder and an overwrite choice, and makes the folder before it lets itself be
 * accepted. Browse and the up button only rewrite the text in Edit1, which is the single source
 * for the result. OK, Cancel, Enter and Escape all lead through done(), which records the text and
 * lets FormClose() veto an acceptance. The caller reads Folder() and OverwriteMode() once the
 * dialog has ended.
 */
#include "ui/seldir_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <sys/stat.h>

#include "core/platform/interaction.h"
#include "ui/app_globals.h"

namespace voluminar::ui {

TfrmSelDir::TfrmSelDir(Interaction& interaction, FolderPicker picker, QWidget* parent)
    : QDialog(parent), interaction_(interaction), picker_(std::move(picker)) {
  setWindowTitle("Extract to ...");
  Label1 = new QLabel("Extracted files will be saved in this folder:");
  Button1 = new QPushButton("Browse");
  Edit1 = new QLineEdit;
  Edit1->setMinimumWidth(320);
  SpeedButton1 = new QToolButton;
  SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
  SpeedButton1->setToolTip("Up one level");
  auto* bevel = new QFrame;
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  Label2 = new QLabel("If file(dirrectory) already exists, you want to:");
  RadioButton2 = new QRadioButton("Prompt");
  // Radio buttons under one parent exclude each other, so this start value makes OverwriteMode() 0
  // until Overwrite is picked.
  RadioButton2->setChecked(true);
  RadioButton1 = new QRadioButton("Overwrite");
  Button2 = new QPushButton("OK");
  Button3 = new QPushButton("Cancel");
  // Enter in the edit is OK only with a folder typed, so no button takes Enter by default.
  Button2->setAutoDefault(false);
  Button3->setAutoDefault(false);
  Button1->setAutoDefault(false);

  auto* top = new QHBoxLayout;
  top->addWidget(Label1, 1);
  top->addWidget(Button1);
  auto* folder = new QHBoxLayout;
  folder->addWidget(Edit1, 1);
  folder->addWidget(SpeedButton1);
  auto* radios = new QHBoxLayout;
  radios->addWidget(RadioButton2);
  radios->addWidget(RadioButton1);
  radios->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button2);
  buttons->addWidget(Button3);
  // The widgets above were made without a parent; adding their rows to the dialog's own layout
  // makes them its children, which it then deletes.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(folder);
  layout->addWidget(bevel);
  layout->addWidget(Label2);
  layout->addLayout(radios);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(Button1, &QPushButton::clicked, this, &TfrmSelDir::Button1Click);
  connect(SpeedButton1, &QToolButton::clicked, this, &TfrmSelDir::SpeedButton1Click);
  connect(Button2, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
  connect(Edit1, &QLineEdit::returnPressed, this, [this] {
    if (!Edit1->text().trimmed().isEmpty()) accept();
  });
}

QString TfrmSelDir::Folder() const { return Edit1->text(); }

uint8_t TfrmSelDir::OverwriteMode() const { return RadioButton1->isChecked() ? 1 : 0; }

void TfrmSelDir::Button1Click() {
  // An empty picker_ counts as a cancelled choice: both give an empty string and leave the edit as
  // it was.
  const QString chosen = picker_ ? picker_(this, "Select directory") : QString();
  if (chosen.isEmpty()) return;
  lastFolder_ = chosen;
  Edit1->setText(chosen);
}

// Works on the text alone and never looks at the disk: "/home/music/" becomes "/home", "/home"
// becomes "/", and "/" stays. A name without a slash, such as "music", is left unchanged because
// it has no parent to show.
void TfrmSelDir::SpeedButton1Click() {
  QString text = Edit1->text();
  if (text.isEmpty()) return;
  while (text.size() > 1 && text.endsWith('/')) text.chop(1);
  const qsizetype slash = text.lastIndexOf('/');
  if (slash < 0) return;
  // A slash at index 0 is the root itself; left(0) would empty the edit instead.
  Edit1->setText(slash == 0 ? QString("/") : text.left(slash));
}

// Escape goes through reject() and so through done(), which keeps the typed text in lastFolder_.
void TfrmSelDir::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  // Enter belongs to the edit alone (above); QDialog would press a default button.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(event);
}

// Both accept() and reject() end here. Returning before QDialog::done() is what keeps the dialog
// open when FormClose() refuses.
void TfrmSelDir::done(int result) {
  // Stored before the check, so a cancelled dialog remembers its text too.
  lastFolder_ = Edit1->text();
  if (result == QDialog::Accepted && !FormClose()) return;
  QDialog::done(result);
}

bool TfrmSelDir::FormClose() {
  const QString folder = Edit1->text();
  // Trimming serves this test only; the folder is made, and given by Folder(), with its spaces as
  // typed.
  if (folder.trimmed().isEmpty()) return false;
  if (QFileInfo(folder).isDir()) return true;
  // With the folders it lies in; the reason goes to the box but the dialog closes.
  std::error_code error;
  // The overload with an error code reports a failure from the file system through error instead
  // of throwing. An accepted dialog is therefore no proof that the folder exists.
  std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), error);
  if (error) interaction_.Error(folder.toStdString() + ": " + error.message());
  return true;
}

}  // namespace voluminar::ui
