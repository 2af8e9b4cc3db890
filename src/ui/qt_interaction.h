#pragma once
// The engine's messages, questions and progress as the desktop shows them: message boxes
// captioned "Voluminar", the track dialog, the status gauge and the wait window.

#include <memory>

#include "core/platform/interaction.h"

class QWidget;

namespace voluminar::ui {

class TfrmWait;

class QtInteraction final : public Interaction {
 public:
  // Boxes are owned by window; progress goes to gauge.
  QtInteraction(QWidget& window, Gauge& gauge);
  ~QtInteraction() override;
  QtInteraction(const QtInteraction&) = delete;
  QtInteraction& operator=(const QtInteraction&) = delete;

  void Error(const std::string& text) override;
  void Warning(const std::string& text) override;
  void Information(const std::string& text) override;
  Answer AskYesNo(const std::string& text) override;
  Answer AskYesNoCancel(const std::string& text) override;
  // Yes, Yes to All, No, No to All; closing the box answers No.
  Answer AskYesNoAll(const std::string& text) override;
  int SelectTrack(const std::vector<TrackChoice>& choices) override;
  void Progress(int percent) override;
  // A "Preparing ..." text opens the wait window, later texts change its label, and the empty
  // text closes it.
  void ProgressText(const std::string& text) override;
  void ProcessEvents() override;
  bool Cancelled() override { return cancelled_; }

  void RequestCancel() { cancelled_ = true; }
  void ClearCancel() { cancelled_ = false; }
  TfrmWait* WaitWindow() const { return wait_.get(); }

 private:
  QWidget& window_;
  Gauge& gauge_;
  std::unique_ptr<TfrmWait> wait_;
  bool cancelled_ = false;
};

}  // namespace voluminar::ui
