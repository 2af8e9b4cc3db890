#pragma once
// An Interaction for the window tests: records every box, answers every question No, and
// never blocks.

#include <string>
#include <vector>

#include "core/platform/interaction.h"

namespace voluminar::ui::test {

class RecordingInteraction : public Interaction {
 public:
  struct Box {
    char kind;  // 'E'rror, 'W'arning, 'I'nformation, 'Q'uestion
    std::string text;
  };

  void Error(const std::string& text) override { boxes.push_back({'E', text}); }
  void Warning(const std::string& text) override { boxes.push_back({'W', text}); }
  void Information(const std::string& text) override { boxes.push_back({'I', text}); }
  Answer AskYesNo(const std::string& text) override {
    boxes.push_back({'Q', text});
    return Answer::No;
  }
  Answer AskYesNoCancel(const std::string& text) override {
    boxes.push_back({'Q', text});
    return Answer::Cancel;
  }
  int SelectTrack(const std::vector<TrackChoice>&) override { return -1; }
  void Progress(int) override {}
  void ProgressText(const std::string&) override {}
  void ProcessEvents() override {}

  std::vector<Box> boxes;
};

}  // namespace voluminar::ui::test
