/*
 * Routes an operation's messages and questions to boxes_ when it is set, otherwise to boxes over
 * window_, and its progress to the bar and the text sink. Cancelling only sets a flag: the
 * operation has to poll Cancelled(), and ProcessEvents lets the click that sets it arrive. The
 * flag stays set until ClearCancel, so it must be cleared before another run.
 */
#include "ui/dialog_interaction.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <algorithm>

#include "ui/message_boxes.h"

namespace voluminar::ui {

DialogInteraction::DialogInteraction(QWidget& window, QProgressBar& bar, TextSink text, Interaction* boxes)
    : window_(window), bar_(bar), text_(std::move(text)), boxes_(boxes) {}

void DialogInteraction::Error(const std::string& text) {
  // Returning here keeps the message from being shown a second time by ShowBox.
  if (boxes_) return boxes_->Error(text);
  ShowBox(window_, QMessageBox::Critical, text);
}

void DialogInteraction::Warning(const std::string& text) {
  if (boxes_) return boxes_->Warning(text);
  ShowBox(window_, QMessageBox::Warning, text);
}

void DialogInteraction::Information(const std::string& text) {
  if (boxes_) return boxes_->Information(text);
  ShowBox(window_, QMessageBox::Information, text);
}

Answer DialogInteraction::AskYesNo(const std::string& text) {
  return boxes_ ? boxes_->AskYesNo(text) : AskYesNoBox(window_, text);
}

Answer DialogInteraction::AskYesNoCancel(const std::string& text) {
  return boxes_ ? boxes_->AskYesNoCancel(text) : AskYesNoCancelBox(window_, text);
}

Answer DialogInteraction::AskYesNoAll(const std::string& text) {
  return boxes_ ? boxes_->AskYesNoAll(text) : AskYesNoAllBox(window_, text);
}

int DialogInteraction::SelectTrack(const std::vector<TrackChoice>& choices) {
  return boxes_ ? boxes_->SelectTrack(choices) : SelectTrackBox(window_, choices);
}

// QProgressBar ignores a value outside its range instead of filling up.
void DialogInteraction::Progress(int percent) { bar_.setValue(std::clamp(percent, bar_.minimum(), bar_.maximum())); }

void DialogInteraction::ProgressText(const std::string& text) {
  // Calling an empty std::function throws, so a window without a sink just drops the text.
  if (text_) text_(text);
}

// Handlers of the window can run inside this call, while the operation is still on the stack.
void DialogInteraction::ProcessEvents() { QCoreApplication::processEvents(); }

}  // namespace voluminar::ui
