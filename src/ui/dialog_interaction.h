#pragma once
// The Interaction of a window that runs one drive operation at a time (backup, boot image
// capture, burn): boxes owned by the window, progress on its bar, the operation's running
// text wherever the window shows it, and a stop the window asks for.

#include <functional>
#include <memory>
#include <string>

#include "core/platform/interaction.h"

class QProgressBar;
class QWidget;

namespace voluminar::ui {

class DialogInteraction final : public Interaction, public Gauge {
 public:
  using TextSink = std::function<void(const std::string&)>;

  // Boxes and questions go to boxes when given (the tests' recorder), else to message boxes
  // owned by window.
  DialogInteraction(QWidget& window, QProgressBar& bar, TextSink text, Interaction* boxes = nullptr);

  void Error(const std::string& text) override;
  void Warning(const std::string& text) override;
  void Information(const std::string& text) override;
  Answer AskYesNo(const std::string& text) override;
  Answer AskYesNoCancel(const std::string& text) override;
  Answer AskYesNoAll(const std::string& text) override;
  int SelectTrack(const std::vector<TrackChoice>& choices) override;
  void Progress(int percent) override;
  void ProgressText(const std::string& text) override;
  void ProcessEvents() override;
  bool Cancelled() override { return cancelled_; }

  // The operations that take a Gauge fill the same bar.
  void SetPosition(int percent) override { Progress(percent); }

  void RequestCancel() { cancelled_ = true; }
  void ClearCancel() { cancelled_ = false; }

 private:
  QWidget& window_;
  QProgressBar& bar_;
  TextSink text_;
  Interaction* boxes_;
  bool cancelled_ = false;
};

}  // namespace voluminar::ui
