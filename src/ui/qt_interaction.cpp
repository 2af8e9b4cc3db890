/*
 * Passes the engine's messages, questions and percentages straight on to the box functions and the
 * gauge. The one call with logic of its own is ProgressText, which creates, relabels and destroys
 * the wait window according to the text it is given. Whether wait_ is set is the whole record of
 * whether that window is open.
 */
#include "ui/qt_interaction.h"

#include <QCoreApplication>

#include "ui/app_globals.h"
#include "ui/message_boxes.h"
#include "ui/wait_window.h"

namespace voluminar::ui {

QtInteraction::QtInteraction(QWidget& window, Gauge& gauge) : window_(window), gauge_(gauge) {}

QtInteraction::~QtInteraction() = default;

void QtInteraction::Error(const std::string& text) { ShowBox(window_, QMessageBox::Critical, text); }

void QtInteraction::Warning(const std::string& text) { ShowBox(window_, QMessageBox::Warning, text); }

void QtInteraction::Information(const std::string& text) { ShowBox(window_, QMessageBox::Information, text); }

Answer QtInteraction::AskYesNo(const std::string& text) { return AskYesNoBox(window_, text); }

Answer QtInteraction::AskYesNoCancel(const std::string& text) { return AskYesNoCancelBox(window_, text); }

Answer QtInteraction::AskYesNoAll(const std::string& text) { return AskYesNoAllBox(window_, text); }

int QtInteraction::SelectTrack(const std::vector<TrackChoice>& choices) { return SelectTrackBox(window_, choices); }

void QtInteraction::Progress(int percent) { gauge_.SetPosition(percent); }

void QtInteraction::ProgressText(const std::string& text) {
  if (text.empty()) {
    wait_.reset();
    return;
  }
  // With no window open, any other text is dropped; once one is open, every non-empty text is
  // shown.
  if (!wait_) {
    if (text.rfind("Preparing", 0) != 0) return;  // only the preparing of a save has a window
    wait_ = std::make_unique<TfrmWait>();
    wait_->show();
  }
  wait_->SetText(FromEngine(text));
  // Paints at once: setting the text only schedules a paint, which would wait until events are
  // next processed.
  wait_->repaint();
}

void QtInteraction::ProcessEvents() { QCoreApplication::processEvents(); }

}  // namespace voluminar::ui
