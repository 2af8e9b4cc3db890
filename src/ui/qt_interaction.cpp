#include "ui/qt_interaction.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

#include "ui/app_globals.h"
#include "ui/track_dialog.h"
#include "ui/wait_window.h"

namespace voluminar::ui {
namespace {

constexpr char kCaption[] = "Voluminar";

void ShowBox(QWidget& parent, QMessageBox::Icon icon, const std::string& text) {
  QMessageBox box(icon, kCaption, FromEngine(text), QMessageBox::Ok, &parent);
  box.exec();
}

}  // namespace

QtInteraction::QtInteraction(QWidget& window, Gauge& gauge) : window_(window), gauge_(gauge) {}

QtInteraction::~QtInteraction() = default;

void QtInteraction::Error(const std::string& text) { ShowBox(window_, QMessageBox::Critical, text); }

void QtInteraction::Warning(const std::string& text) { ShowBox(window_, QMessageBox::Warning, text); }

void QtInteraction::Information(const std::string& text) { ShowBox(window_, QMessageBox::Information, text); }

Answer QtInteraction::AskYesNo(const std::string& text) {
  QMessageBox box(QMessageBox::Question, kCaption, FromEngine(text), QMessageBox::Yes | QMessageBox::No, &window_);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

Answer QtInteraction::AskYesNoCancel(const std::string& text) {
  QMessageBox box(QMessageBox::Question, kCaption, FromEngine(text),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, &window_);
  box.setEscapeButton(QMessageBox::Cancel);
  switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
  }
}

Answer QtInteraction::AskYesNoAll(const std::string& text) {
  QMessageBox box(QMessageBox::Question, kCaption, FromEngine(text),
                  QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::NoToAll, &window_);
  box.setEscapeButton(QMessageBox::No);
  switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::YesToAll: return Answer::YesToAll;
    case QMessageBox::NoToAll: return Answer::NoToAll;
    default: return Answer::No;
  }
}

int QtInteraction::SelectTrack(const std::vector<TrackChoice>& choices) {
  TfrmTrack dialog(choices, &window_);
  return dialog.exec() == QDialog::Accepted ? dialog.ChosenTrack() : -1;
}

void QtInteraction::Progress(int percent) { gauge_.SetPosition(percent); }

void QtInteraction::ProgressText(const std::string& text) {
  if (text.empty()) {
    wait_.reset();
    return;
  }
  if (!wait_) {
    if (text.rfind("Preparing", 0) != 0) return;  // only the preparing of a save has a window
    wait_ = std::make_unique<TfrmWait>();
    wait_->show();
  }
  wait_->SetText(FromEngine(text));
  wait_->repaint();
}

void QtInteraction::ProcessEvents() { QCoreApplication::processEvents(); }

}  // namespace voluminar::ui
