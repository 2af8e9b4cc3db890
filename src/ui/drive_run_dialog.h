#pragma once
// A window that runs one drive operation at a time. The work runs on the window's thread and
// lets window events run between chunks, so while it runs the Start button is off (a second
// run would interleave with the first), and closing the window (its Close button, Escape, the
// title bar) asks the work to stop instead; the window closes once the work has unwound.

#include <QDialog>
#include <functional>
#include <memory>

#include "ui/dialog_interaction.h"
#include "ui/drive_window_options.h"

class QProgressBar;
class QPushButton;

namespace voluminar {
class TCDLib;
}

namespace voluminar::ui {

class DialogRunner;

class DriveRunDialog : public QDialog {
  Q_OBJECT

 public:
  DriveRunDialog(const DriveWindowOptions& options, QWidget* parent);
  ~DriveRunDialog() override;

  bool Running() const { return running_; }
  DialogInteraction& Messages() { return *interaction_; }

  // Escape, the Close button and the title bar's close (through QDialog::closeEvent).
  void reject() override;

 protected:
  // Made once the window's bar exists; text shows the operation's running text.
  void AttachProgress(QProgressBar& bar, DialogInteraction::TextSink text);
  // Runs work with start off; the work's result, or false when a run already goes.
  bool RunOperation(QPushButton& start, const std::function<bool()>& work);
  DialogRunner& Dialogs() const;
  // The window was closed; a run that ended so has no window left to report to.
  bool Closed() const { return closed_; }

  // Closing the window frees the drives.
  void done(int result) override;

  DriveWindowOptions FOptions;

 private:
  std::unique_ptr<DialogInteraction> interaction_;
  bool running_ = false;
  bool closeAfterRun_ = false;
  bool closed_ = false;

 protected:
  // The drives of a window that uses optical drives; declared after the interaction they
  // report through, so they go first.
  std::unique_ptr<TCDLib> FDrives;
};

}  // namespace voluminar::ui
