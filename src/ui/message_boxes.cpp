/*
 * Turns the engine's questions into modal message boxes and the pressed button into an Answer or a
 * track number. Each function builds its box on the stack, blocks in exec() until the person
 * replies, and keeps nothing between calls.
 */
#include "ui/message_boxes.h"

#include <QPushButton>

#include "ui/app_globals.h"
#include "ui/track_dialog.h"

namespace voluminar::ui {
namespace {

constexpr char kCaption[] = "Voluminar";

}  // namespace

void ShowBox(QWidget& parent, QMessageBox::Icon icon, const std::string& text) {
  QMessageBox box(icon, kCaption, FromEngine(text), QMessageBox::Ok, &parent);
  box.exec();
}

Answer AskYesNoBox(QWidget& parent, const std::string& text) {
  QMessageBox box(QMessageBox::Question, kCaption, FromEngine(text), QMessageBox::Yes | QMessageBox::No, &parent);
  // Esc and the window's close button count as pressing No.
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

Answer AskYesNoCancelBox(QWidget& parent, const std::string& text) {
  QMessageBox box(QMessageBox::Question, kCaption, FromEngine(text),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, &parent);
  box.setEscapeButton(QMessageBox::Cancel);
  switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    // Esc and closing arrive as Cancel too, so they never pass for a No.
    default: return Answer::Cancel;
  }
}

Answer AskYesNoAllBox(QWidget& parent, const std::string& text) {
  QMessageBox box(QMessageBox::Question, kCaption, FromEngine(text),
                  QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::NoToAll, &parent);
  // No and No to All share Qt's No role, so Qt could not choose an escape button by itself and Esc
  // would do nothing.
  box.setEscapeButton(QMessageBox::No);
  switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::YesToAll: return Answer::YesToAll;
    case QMessageBox::NoToAll: return Answer::NoToAll;
    default: return Answer::No;
  }
}

int SelectTrackBox(QWidget& parent, const std::vector<TrackChoice>& choices) {
  TfrmTrack dialog(choices, &parent);
  return dialog.exec() == QDialog::Accepted ? dialog.ChosenTrack() : -1;
}

}  // namespace voluminar::ui
