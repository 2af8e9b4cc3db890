/*
 * Runs one blocking piece of work at a time for a dialog and delays a close request until that
 * work has returned. AttachProgress must have been called first, because RunOperation and reject
 * both go through the interaction it makes. The running and close-after-run flags link the two.
 */
#include "ui/drive_run_dialog.h"

#include <QPushButton>

#include "core/drive/cd_lib.h"
#include "ui/dialog_runner.h"

namespace voluminar::ui {

DriveRunDialog::DriveRunDialog(const DriveWindowOptions& options, QWidget* parent)
    : QDialog(parent), FOptions(options) {
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
}

DriveRunDialog::~DriveRunDialog() = default;

void DriveRunDialog::AttachProgress(QProgressBar& bar, DialogInteraction::TextSink text) {
  interaction_ = std::make_unique<DialogInteraction>(*this, bar, std::move(text), FOptions.boxes);
}

DialogRunner& DriveRunDialog::Dialogs() const {
  static DesktopDialogs desktop;  // stateless
  return FOptions.dialogs ? *FOptions.dialogs : desktop;
}

bool DriveRunDialog::RunOperation(QPushButton& start, const std::function<bool()>& work) {
  if (running_) return false;
  running_ = true;
  interaction_->ClearCancel();
  start.setEnabled(false);
  bool done = false;
  try {
    done = work();
  } catch (const std::exception& failure) {
    // The failure is shown and the run counts as false; the cleanup below still happens.
    interaction_->Error(failure.what());
  }
  running_ = false;
  start.setEnabled(true);
  if (closeAfterRun_) {
    closeAfterRun_ = false;
    QDialog::reject();
  }
  return done;
}

void DriveRunDialog::done(int result) {
  QDialog::done(result);
  closed_ = true;
  // Every path through done frees the drives, whatever the result code.
  FDrives.reset();
}

void DriveRunDialog::reject() {
  if (!running_) return QDialog::reject();
  closeAfterRun_ = true;
  interaction_->RequestCancel();
}

}  // namespace voluminar::ui
