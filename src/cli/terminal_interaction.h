#pragma once
// How the engine talks to a person at a terminal, or to a script: messages on stderr,
// questions asked on the terminal or answered by options, a progress bar, and the signals that
// stop a command (stop_signals.h). Whatever goes onto the terminal is escaped (terminal_text.h).

#include <iosfwd>
#include <optional>
#include <string>

#include "core/platform/interaction.h"

namespace voluminar::cli {

// Answers every question beforehand, as an option such as --yes would; source names that
// option so the person can see why a question was answered.
struct QuestionPolicy {
  std::optional<Answer> preset;
  std::string source;
  // The track to read when an image holds several data tracks (an index in its track list).
  std::optional<int> track;
};

struct TerminalStreams {
  std::istream& in;
  std::ostream& err;
  bool inIsTerminal = false;
  bool errIsTerminal = false;
  int columns = 80;
};

// std::cin and std::cerr, with what the process knows about them.
TerminalStreams ProcessStreams();

class TerminalInteraction final : public Interaction {
 public:
  // The answers a question offers.
  enum class Offer { YesNo, YesNoCancel, YesNoAll };

  explicit TerminalInteraction(TerminalStreams streams, QuestionPolicy policy = {});
  ~TerminalInteraction() override;
  TerminalInteraction(const TerminalInteraction&) = delete;
  TerminalInteraction& operator=(const TerminalInteraction&) = delete;

  void Error(const std::string& text) override;
  void Warning(const std::string& text) override;
  void Information(const std::string& text) override;
  Answer AskYesNo(const std::string& text) override;
  Answer AskYesNoCancel(const std::string& text) override;
  Answer AskYesNoAll(const std::string& text) override;
  int SelectTrack(const std::vector<TrackChoice>& choices) override;
  void Progress(int percent) override;
  void ProgressText(const std::string& text) override;
  void ProcessEvents() override {}
  bool Cancelled() override;

  // Takes the progress bar off the screen once the operation has ended.
  void EndProgress();
  // Errors shown so far: an operation whose engine calls report nothing else failed when
  // this grew.
  int ErrorCount() const { return errors_; }
  // The track --track named (an index in the track list), for the check after opening.
  std::optional<int> PresetTrack() const { return policy_.track; }

 private:
  void Say(const std::string& tag, const std::string& text);
  Answer Ask(const std::string& text, Offer offer);
  Answer Prompt(const std::string& text, Offer offer);
  void DrawBar();
  void ClearBar();

  TerminalStreams streams_;
  QuestionPolicy policy_;
  bool utf8_;  // the locale's character set, for escaping
  int errors_ = 0;

  std::optional<int> percent_;
  std::string text_;
  bool barShown_ = false;
  int lastPercent_ = 0;  // plain-line output: the last position, to print each 10% step once
};

}  // namespace voluminar::cli
