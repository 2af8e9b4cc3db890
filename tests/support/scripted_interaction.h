#pragma once
// An Interaction for tests: records every box and progress report, answers questions from a
// script, and fails the test when a question comes that the script did not expect.

#include <deque>
#include <string>
#include <vector>

#include "core/platform/interaction.h"

namespace voluminar::test {

struct Box {
  enum class Kind { Error, Warning, Information, YesNo, YesNoCancel } kind;
  std::string text;
  bool operator==(const Box&) const = default;
};

class ScriptedInteraction : public Interaction {
 public:
  void Answers(std::initializer_list<Answer> answers) { answers_.insert(answers_.end(), answers); }

  void Error(const std::string& text) override { boxes.push_back({Box::Kind::Error, text}); }
  void Warning(const std::string& text) override { boxes.push_back({Box::Kind::Warning, text}); }
  void Information(const std::string& text) override { boxes.push_back({Box::Kind::Information, text}); }
  Answer AskYesNo(const std::string& text) override;
  Answer AskYesNoCancel(const std::string& text) override;
  // Answers from trackAnswers (a track index, or -1 to cancel); records what was offered.
  int SelectTrack(const std::vector<TrackChoice>& choices) override;
  void Progress(int percent) override { progress.push_back(percent); }
  void ProgressText(const std::string& text) override { progressTexts.push_back(text); }
  void ProcessEvents() override { ++eventPumps; }
  // Cancels once ProcessEvents has run this many times (never when negative).
  bool Cancelled() override { return cancelAfterPumps >= 0 && eventPumps >= cancelAfterPumps; }

  std::vector<std::string> Texts() const;
  bool AllAnswersUsed() const { return answers_.empty(); }

  std::vector<Box> boxes;
  std::deque<int> trackAnswers;
  std::vector<std::vector<TrackChoice>> trackQuestions;
  std::vector<int> progress;
  std::vector<std::string> progressTexts;
  long eventPumps = 0;
  long cancelAfterPumps = -1;

 private:
  Answer Next(Box::Kind kind, const std::string& text);
  std::deque<Answer> answers_;
};

class RecordingGauge : public Gauge {
 public:
  void SetPosition(int percent) override { positions.push_back(percent); }
  std::vector<int> positions;
};

}  // namespace voluminar::test
