#pragma once
// The one way the engine talks to the person: message boxes, questions, progress.
// The desktop app, the command line and the tests each give their own implementation.

#include <string>
#include <vector>

namespace voluminar {

// YesToAll and NoToAll answer this question and every later one of the same run.
enum class Answer { Yes, No, Cancel, YesToAll, NoToAll };

// One line of the track choice: a session heading, or a track under it.
struct TrackChoice {
  std::string text;
  int track = -1;  // index in the project's track list; -1 for a session heading
  bool selectable = false;  // data tracks only
};

class Interaction {
 public:
  virtual ~Interaction() = default;

  virtual void Error(const std::string& text) = 0;
  virtual void Warning(const std::string& text) = 0;
  virtual void Information(const std::string& text) = 0;

  // Yes or No.
  virtual Answer AskYesNo(const std::string& text) = 0;
  // Yes, No or Cancel.
  virtual Answer AskYesNoCancel(const std::string& text) = 0;
  // Yes, No, Yes to all or No to all: for one question asked of many items in a row (replace
  // each existing file?). Where the person cannot be offered the "all" answers, the plain
  // question stands.
  virtual Answer AskYesNoAll(const std::string& text) { return AskYesNo(text); }

  // Which data track to read, from the list in order (sessions with their tracks under them).
  // Returns the chosen TrackChoice::track, or -1 when the person cancelled.
  virtual int SelectTrack(const std::vector<TrackChoice>& choices) = 0;

  // Position 0..100 of the gauge that shows the running operation.
  virtual void Progress(int percent) = 0;
  // The label of the wait window or status text of the running operation.
  virtual void ProgressText(const std::string& text) = 0;
  // Lets pending window events run so the window keeps painting during long work.
  virtual void ProcessEvents() = 0;
  // True once the person asked to stop the running operation; long work checks it between
  // chunks and undoes what it made.
  virtual bool Cancelled() { return false; }
};

// A gauge that only shows a position (the status bar's fill gauge).
class Gauge {
 public:
  virtual ~Gauge() = default;
  virtual void SetPosition(int percent) = 0;
};

// Says nothing and answers No: for callers that have no person to ask.
class SilentInteraction final : public Interaction {
 public:
  void Error(const std::string&) override {}
  void Warning(const std::string&) override {}
  void Information(const std::string&) override {}
  Answer AskYesNo(const std::string&) override { return Answer::No; }
  Answer AskYesNoCancel(const std::string&) override { return Answer::Cancel; }
  int SelectTrack(const std::vector<TrackChoice>&) override { return -1; }
  void Progress(int) override {}
  void ProgressText(const std::string&) override {}
  void ProcessEvents() override {}
};

}  // namespace voluminar
