/*
 * Carries messages, questions and progress between the engine and a person or a script, over one
 * input and one error stream. Messages and questions first take the progress bar off its line; the
 * bar is then marked as not shown, so the next progress call draws it again even if nothing
 * changed. The yes/no questions share one path: an answer given beforehand wins, then a prompt if
 * input is a terminal and no stop signal has come, else a refusal. On a terminal progress redraws
 * one line in place, elsewhere it prints plain lines.
 */
#include "cli/terminal_interaction.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "cli/program.h"
#include "cli/stop_signals.h"
#include "cli/terminal_text.h"

namespace voluminar::cli {
namespace {

constexpr int kBarWidth = 24;

// Keeps at most columns characters of UTF-8 text, never cutting one in two.
std::string CutToColumns(const std::string& text, int columns) {
  int seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool startsCharacter = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    // The cut falls where the first character past the limit starts, so the continuation bytes
    // (10xxxxxx) of the last kept one stay with it. With 3 columns "abcd" stops at d and gives
    // "abc".
    if (startsCharacter && seen++ == columns) return text.substr(0, i);
  }
  return text;
}

// Also trims both ends, so " YES\r" becomes "yes". A blank line gives an empty string, which
// Prompt takes as no valid reply. Only ASCII letters change, whatever the locale.
std::string Lowered(std::string text) {
  const auto first = text.find_first_not_of(" \t\r");
  const auto last = text.find_last_not_of(" \t\r");
  text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return text;
}

const char* AnswerName(Answer answer) {
  switch (answer) {
    case Answer::Yes: return "Yes";
    case Answer::No: return "No";
    case Answer::Cancel: return "Cancel";
    case Answer::YesToAll: return "Yes to all";
    case Answer::NoToAll: return "No to all";
  }
  return "No";
}

using Offer = TerminalInteraction::Offer;

// The answer given for the person when nobody can be asked: nothing is replaced, nothing
// goes ahead, and a run of such questions ends at the first.
Answer Refusal(Offer offer) {
  switch (offer) {
    case Offer::YesNo: return Answer::No;
    case Offer::YesNoCancel: return Answer::Cancel;
    case Offer::YesNoAll: return Answer::NoToAll;
  }
  return Answer::No;
}

// An answer given beforehand, as the question can take it: for a question of a run, it
// answers the whole run.
Answer Preset(Answer preset, Offer offer) {
  const bool yes = preset == Answer::Yes || preset == Answer::YesToAll;
  switch (offer) {
    case Offer::YesNo: return yes ? Answer::Yes : Answer::No;
    // Only this kind of question can return a preset Cancel as it is; the other two turn it into a
    // refusal they do offer.
    case Offer::YesNoCancel: return yes ? Answer::Yes : preset == Answer::Cancel ? Answer::Cancel : Answer::No;
    case Offer::YesNoAll: return yes ? Answer::YesToAll : Answer::NoToAll;
  }
  return Answer::No;
}

const char* Choices(Offer offer) {
  switch (offer) {
    case Offer::YesNo: return "[y/n]";
    case Offer::YesNoCancel: return "[y/n/c]";
    case Offer::YesNoAll: return "[y/n/a=yes to all/s=no to all]";
  }
  return "[y/n]";
}

const char* Help(Offer offer) {
  switch (offer) {
    case Offer::YesNo: return "Please answer y (yes) or n (no).";
    case Offer::YesNoCancel: return "Please answer y (yes), n (no) or c (cancel).";
    case Offer::YesNoAll: return "Please answer y (yes), n (no), a (yes to all) or s (no to all: skip the rest).";
  }
  return "";
}

}  // namespace

TerminalStreams ProcessStreams() {
  const char* term = std::getenv("TERM");
  // An unset TERM gives a null pointer, which strcmp must not get; it does not count as dumb.
  const bool dumb = term && std::strcmp(term, "dumb") == 0;
  winsize size{};
  // The width is asked of stderr because the bar is drawn there. A failed call or a reported width
  // of 0 gives 80.
  const int columns = ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
  return {std::cin, std::cerr, isatty(STDIN_FILENO) != 0, isatty(STDERR_FILENO) != 0 && !dumb, columns};
}

TerminalInteraction::TerminalInteraction(TerminalStreams streams, QuestionPolicy policy)
    : streams_(streams), policy_(std::move(policy)), utf8_(LocaleIsUtf8()) {}

// Erases a bar still on the screen, so the error stream must outlive this object.
TerminalInteraction::~TerminalInteraction() { EndProgress(); }

bool TerminalInteraction::Cancelled() { return StopSignal() != 0; }

// The tag goes out unescaped, so it must be a fixed string of this class; anything from outside
// belongs in text.
void TerminalInteraction::Say(const std::string& tag, const std::string& text) {
  ClearBar();
  streams_.err << kProgramName << ": " << tag << TerminalLines(text, utf8_) << std::endl;
}

void TerminalInteraction::Error(const std::string& text) {
  ++errors_;
  Say("error: ", text);
}

void TerminalInteraction::Warning(const std::string& text) { Say("warning: ", text); }

void TerminalInteraction::Information(const std::string& text) { Say("", text); }

Answer TerminalInteraction::AskYesNo(const std::string& text) { return Ask(text, Offer::YesNo); }

Answer TerminalInteraction::AskYesNoCancel(const std::string& text) { return Ask(text, Offer::YesNoCancel); }

Answer TerminalInteraction::AskYesNoAll(const std::string& text) { return Ask(text, Offer::YesNoAll); }

// Returns the index of a selectable track, or -1 when none was chosen. The list is printed even
// when the policy already names a track.
int TerminalInteraction::SelectTrack(const std::vector<TrackChoice>& choices) {
  const auto selectable = [&](int track) {
    for (const TrackChoice& choice : choices)
      if (choice.track == track && choice.selectable) return true;
    return false;
  };
  ClearBar();
  streams_.err << kProgramName << ": the image holds several data tracks:\n";
  for (const TrackChoice& choice : choices)
    streams_.err << (choice.track < 0 ? "  " : "    ") << TerminalText(choice.text, utf8_) << "\n";
  // A track that is no data track of the list is refused once the image is open (image_access.h).
  if (policy_.track) return selectable(*policy_.track) ? *policy_.track : -1;
  if (streams_.inIsTerminal && !Cancelled()) {
    for (;;) {
      streams_.err << kProgramName << ": track number to read (Enter for the first): " << std::flush;
      std::string line;
      // End of input and an empty or all-space line both mean the default.
      if (!std::getline(streams_.in, line) || line.find_first_not_of(' ') == std::string::npos) return -1;
      try {
        // People count from 1, the list from 0: typing 3 gives index 2. std::stoi throws on text
        // without a number or one too large for int, and the empty handler leads to the same
        // message and another try.
        const int track = std::stoi(line) - 1;
        if (selectable(track)) return track;
      } catch (const std::exception&) {
      }
      streams_.err << kProgramName << ": not a data track of this list\n";
    }
  }
  Say("", "the first track is read (--track N chooses another)");
  return -1;
}

Answer TerminalInteraction::Ask(const std::string& text, Offer offer) {
  // Checked first, so a preset needs no terminal and this question never waits. The question is
  // still printed, with the answer and the option behind it.
  if (policy_.preset) {
    const Answer answer = Preset(*policy_.preset, offer);
    Say("question: ", text);
    Say("", std::string("answered ") + AnswerName(answer) + " (" + policy_.source + ")");
    return answer;
  }
  if (streams_.inIsTerminal && !Cancelled()) return Prompt(text, offer);
  // Said once: a refusal "to all" ends the run of questions.
  Say("question: ", text);
  Say("", std::string("answered ") + AnswerName(Refusal(offer)) +
              (Cancelled() ? " because of " + StopSignalName(StopSignal()) : " because there is no terminal to ask"));
  return Refusal(offer);
}

Answer TerminalInteraction::Prompt(const std::string& text, Offer offer) {
  ClearBar();
  for (;;) {
    streams_.err << kProgramName << ": " << TerminalLines(text, utf8_) << ' ' << Choices(offer) << ' ' << std::flush;
    std::string line;
    if (!std::getline(streams_.in, line)) {
      // End of input, or a signal while waiting: no later question can be answered either.
      streams_.err << '\n' << kProgramName << ": answered " << AnswerName(Refusal(offer)) << std::endl;
      return Refusal(offer);
    }
    const std::string reply = Lowered(line);
    if (reply == "y" || reply == "yes") return Answer::Yes;
    if (reply == "n" || reply == "no") return Answer::No;
    if (offer == Offer::YesNoCancel && (reply == "c" || reply == "cancel")) return Answer::Cancel;
    if (offer == Offer::YesNoAll && (reply == "a" || reply == "all" || reply == "yes to all")) return Answer::YesToAll;
    if (offer == Offer::YesNoAll && (reply == "s" || reply == "skip all" || reply == "no to all"))
      return Answer::NoToAll;
    // An unknown reply, or one this question does not offer, such as c for a plain yes/no, changes
    // nothing and the question is asked again.
    streams_.err << Help(offer) << '\n';
  }
}

void TerminalInteraction::Progress(int percent) {
  // DrawBar relies on this range: above 100 the count of blanks after the filled part would go
  // negative and turn into a huge string length.
  percent = std::clamp(percent, 0, 100);
  if (streams_.errIsTerminal) {
    // An unchanged position is skipped only while the bar is visible; after a message has cleared
    // it, the same percent must draw it again.
    if (percent_ == percent && barShown_) return;
    percent_ = percent;
    DrawBar();
    return;
  }
  // Plain lines for logs: one for each 10% step reached; a position going back starts over.
  if (percent < lastPercent_) {
    lastPercent_ = percent;
    return;
  }
  // Compares whole tens: 38 to 41 prints 40%, and a jump from 8 to 35 prints only 30%.
  if (percent / 10 > lastPercent_ / 10) streams_.err << kProgramName << ": " << percent / 10 * 10 << "%" << std::endl;
  lastPercent_ = percent;
}

void TerminalInteraction::ProgressText(const std::string& text) {
  if (streams_.errIsTerminal) {
    if (text_ == text && barShown_) return;
    text_ = text;
    DrawBar();
    return;
  }
  // A repeated text prints once. An empty one prints nothing but is remembered, so the same text
  // after it prints again.
  if (text == text_) return;
  text_ = text;
  if (!text.empty()) streams_.err << kProgramName << ": " << TerminalText(text, utf8_) << std::endl;
}

void TerminalInteraction::DrawBar() {
  std::string line;
  if (percent_) {
    // Rounds down, so the bar is full only at 100: 50 fills 12 of 24 cells, 99 fills 23.
    const int filled = *percent_ * kBarWidth / 100;
    const std::string number = std::to_string(*percent_);
    line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') + "] " +
           std::string(3 - std::min<std::size_t>(3, number.size()), ' ') + number + "%";
  }
  if (!text_.empty()) line += (line.empty() ? "" : "  ") + TerminalText(text_, utf8_);
  // One column stays free: writing into the last one makes some terminals wrap.
  streams_.err << '\r' << CutToColumns(line, std::max(streams_.columns - 1, 1)) << "\033[K" << std::flush;
  barShown_ = true;
}

void TerminalInteraction::ClearBar() {
  if (!barShown_) return;
  streams_.err << "\r\033[K" << std::flush;
  barShown_ = false;
}

// Also forgets position and text, so the next operation does not start with the old bar or a stale
// 10% step.
void TerminalInteraction::EndProgress() {
  ClearBar();
  percent_.reset();
  text_.clear();
  lastPercent_ = 0;
}

}  // namespace voluminar::cli
