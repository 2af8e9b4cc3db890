/*
 * Records each question before answering it from the front of a queue, so tests can script answers
 * and later inspect what was asked. Track questions keep their own queue, apart from the yes/no
 * ones.
 */
#include "support/scripted_interaction.h"

#include <gtest/gtest.h>

namespace voluminar::test {

Answer ScriptedInteraction::Next(Box::Kind kind, const std::string& text) {
  boxes.push_back({kind, text});
  if (answers_.empty()) {
    ADD_FAILURE() << "unexpected question: " << text;
    // AskYesNo has no cancel choice, so the fallback there is No; ADD_FAILURE lets the test run
    // on.
    return kind == Box::Kind::YesNo ? Answer::No : Answer::Cancel;
  }
  const Answer answer = answers_.front();
  answers_.pop_front();
  return answer;
}

Answer ScriptedInteraction::AskYesNo(const std::string& text) { return Next(Box::Kind::YesNo, text); }
Answer ScriptedInteraction::AskYesNoCancel(const std::string& text) {
  return Next(Box::Kind::YesNoCancel, text);
}

int ScriptedInteraction::SelectTrack(const std::vector<TrackChoice>& choices) {
  trackQuestions.push_back(choices);
  if (trackAnswers.empty()) {
    ADD_FAILURE() << "unexpected track question";
    return -1;
  }
  const int answer = trackAnswers.front();
  trackAnswers.pop_front();
  return answer;
}

std::vector<std::string> ScriptedInteraction::Texts() const {
  std::vector<std::string> texts;
  for (const Box& box : boxes) texts.push_back(box.text);
  return texts;
}

}  // namespace voluminar::test
