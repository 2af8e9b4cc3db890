// The terminal's side of the engine's conversation: messages, questions, progress, signals.

#include "cli/terminal_interaction.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "cli/stop_signals.h"

namespace voluminar {
namespace {

using cli::QuestionPolicy;
using cli::TerminalInteraction;

// String streams stand in for standard input and standard error, and whether each is a terminal is
// passed in rather than detected, so one process can test every combination. Streams cannot be
// copied, so a TerminalInteraction works on these very members: a test reads its output from err,
// and one that makes several interactions has to reset them in between.
class TerminalTest : public ::testing::Test {
 protected:
  std::istringstream in;
  std::ostringstream err;
  cli::TerminalStreams Streams(bool inIsTerminal, bool errIsTerminal, int columns = 80) {
    return {in, err, inIsTerminal, errIsTerminal, columns};
  }
};

// Only Error raises the count; the warning and the information leave it at 1. Information is also
// the one kind printed without a word for its kind after the program name.
TEST_F(TerminalTest, MessagesKeepTheSystemsTextAndErrorsAreCounted) {
  TerminalInteraction terminal(Streams(false, false));
  terminal.Error("File Name 'x' already exists.");
  terminal.Warning("careful");
  terminal.Information("done");
  EXPECT_EQ(err.str(),
            "voluminar-cli: error: File Name 'x' already exists.\n"
            "voluminar-cli: warning: careful\n"
            "voluminar-cli: done\n");
  EXPECT_EQ(terminal.ErrorCount(), 1);
}

// A pair, "\r\r" or "\r\n", gives one line break and not two. The question is read from `in`
// because the first flag says input is a terminal, and the typed "n" gives the No.
TEST_F(TerminalTest, CarriageReturnsOfBoxTextsBecomeLineBreaks) {
  in.str("n\n");
  TerminalInteraction terminal(Streams(true, false));
  terminal.Warning("first\r\rsecond\r\nthird");
  EXPECT_EQ(terminal.AskYesNo("a exists, overwrite it?\r\rClick 'Yes' to overwrite."), Answer::No);
  EXPECT_EQ(err.str(),
            "voluminar-cli: warning: first\nsecond\nthird\n"
            "voluminar-cli: a exists, overwrite it?\nClick 'Yes' to overwrite. [y/n] ");
}

// With no way to ask, each question falls to its most cautious answer: No where there are two
// choices, Cancel where there are three. The question is still printed, so a log shows what was
// decided.
TEST_F(TerminalTest, WithoutATerminalOrPolicyQuestionsAreRefusedAndSaySo) {
  TerminalInteraction terminal(Streams(false, false));
  EXPECT_EQ(terminal.AskYesNo("Replace it?"), Answer::No);
  EXPECT_EQ(terminal.AskYesNoCancel("Save changes?"), Answer::Cancel);
  EXPECT_EQ(err.str(),
            "voluminar-cli: question: Replace it?\n"
            "voluminar-cli: answered No because there is no terminal to ask\n"
            "voluminar-cli: question: Save changes?\n"
            "voluminar-cli: answered Cancel because there is no terminal to ask\n");
}

TEST_F(TerminalTest, APresetPolicyAnswersEvenAtATerminal) {
  // Cancel is no answer to a yes/no question, so that policy gives No there and Cancel only where
  // it is offered. Nothing is put into `in`, and the end of input alone would give No or Cancel,
  // so the Yes row can only come from the policy.
  const struct {
    QuestionPolicy policy;
    Answer yesNo;
    Answer yesNoCancel;
  } cases[] = {
      {{Answer::Yes, "--yes", {}}, Answer::Yes, Answer::Yes},
      {{Answer::No, "--no", {}}, Answer::No, Answer::No},
      {{Answer::Cancel, "--cancel", {}}, Answer::No, Answer::Cancel},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.policy.source);
    err.str("");
    TerminalInteraction terminal(Streams(true, true), c.policy);
    EXPECT_EQ(terminal.AskYesNo("Replace it?"), c.yesNo);
    EXPECT_EQ(terminal.AskYesNoCancel("Save changes?"), c.yesNoCancel);
    EXPECT_NE(err.str().find("question: Replace it?\n"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("(" + c.policy.source + ")"), std::string::npos) << err.str();
  }
}

// Case and surrounding spaces do not matter, and anything not on offer brings the prompt back:
// "c\nno\n" without Cancel is asked twice, because "c" counts only in the three-way question. The
// end of input has to give an answer too, No or Cancel after one prompt, or the loop would never
// finish.
TEST_F(TerminalTest, AtATerminalTheQuestionIsAskedUntilAnswered) {
  const struct {
    std::string typed;
    bool withCancel;
    Answer answer;
    int prompts;
  } cases[] = {
      {"y\n", false, Answer::Yes, 1},
      {"  YES \n", false, Answer::Yes, 1},
      {"maybe\nn\n", false, Answer::No, 2},
      {"c\nno\n", false, Answer::No, 2},
      {"c\n", true, Answer::Cancel, 1},
      {"", false, Answer::No, 1},
      {"", true, Answer::Cancel, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Reading to the end in the case before leaves the stream's end and fail flags set, and str()
    // does not reset them. Without clear() the new text could not be read.
    in.clear();
    in.str(c.typed);
    err.str("");
    TerminalInteraction terminal(Streams(true, false));
    EXPECT_EQ(c.withCancel ? terminal.AskYesNoCancel("Go on?") : terminal.AskYesNo("Go on?"), c.answer);
    const std::string prompt = c.withCancel ? "Go on? [y/n/c] " : "Go on? [y/n] ";
    int prompts = 0;
    // Each search starts one past the last match, so the count is the number of times the prompt
    // was written.
    for (auto at = err.str().find(prompt); at != std::string::npos; at = err.str().find(prompt, at + 1)) ++prompts;
    EXPECT_EQ(prompts, c.prompts) << err.str();
  }
}

// Each percent is sent twice, yet a step is printed once, when it is first reached, and 0 prints
// nothing. A jump prints only the step it lands in: 37 gives 30% without 10% and 20%, and 250 then
// gives 100% without the steps between.
TEST_F(TerminalTest, WithoutATerminalProgressIsALineForEachTenPercentStep) {
  TerminalInteraction terminal(Streams(false, false));
  terminal.ProgressText("Preparing");
  terminal.ProgressText("Preparing");
  for (int percent = 0; percent <= 100; ++percent) {
    terminal.Progress(percent);
    terminal.Progress(percent);
  }
  terminal.ProgressText("Writing");
  terminal.Progress(0);   // the next operation starts over
  terminal.Progress(37);
  terminal.Progress(250);  // out of range counts as 100
  std::string expected = "voluminar-cli: Preparing\n";
  for (int step = 10; step <= 100; step += 10) expected += "voluminar-cli: " + std::to_string(step) + "%\n";
  expected += "voluminar-cli: Writing\nvoluminar-cli: 30%\nvoluminar-cli: 100%\n";
  EXPECT_EQ(err.str(), expected);
}

TEST_F(TerminalTest, TheBarIsRedrawnOnlyOnChangeAndClearedForMessagesAndAtTheEnd) {
  const std::string bar5 = "[#                       ]   5%";
  {
    // The inner block makes the destructor run before err is compared, since the last "\r\033[K"
    // expected comes from it.
    TerminalInteraction terminal(Streams(false, true));
    terminal.Progress(5);
    terminal.Progress(5);
    terminal.ProgressText("Writing");
    terminal.ProgressText("Writing");
    terminal.Error("disk full");
    terminal.Progress(5);  // the message took the bar away: it comes back
    terminal.EndProgress();
    // EndProgress dropped the text as well as the bar, so this one is drawn without "Writing".
    terminal.Progress(100);
  }  // the end of the interaction clears what is left
  // One row for each change on the screen: the bar, the bar with its text, the bar wiped for the
  // error line, the bar again, the wipe by EndProgress, and the new bar with the destructor's
  // wipe. The repeated calls add nothing.
  EXPECT_EQ(err.str(), "\r" + bar5 + "\033[K" +                                      //
                           "\r" + bar5 + "  Writing\033[K" +                         //
                           "\r\033[Kvoluminar-cli: error: disk full\n" +             //
                           "\r" + bar5 + "  Writing\033[K" +                         //
                           "\r\033[K" +                                              //
                           "\r[########################] 100%\033[K" + "\r\033[K");
}

// Of 11 columns 10 are used. Each letter takes two bytes, so 10 letters are the 20 bytes expected;
// a cut counted in bytes would show only 5. No percentage has been given yet, so the text stands
// without a bar.
TEST_F(TerminalTest, TheBarKeepsToTheTerminalsWidthWithoutSplittingCharacters) {
  TerminalInteraction terminal(Streams(false, true, 11));
  std::string text;
  for (int i = 0; i < 30; ++i) text += "\xC3\xA9";  // é
  terminal.ProgressText(text);
  EXPECT_EQ(err.str(), "\r" + text.substr(0, 20) + "\033[K");
}

// "c" is not on offer here, so "c\nall\n" takes two prompts. Letters and whole words both work, in
// any case and with spaces around them.
TEST_F(TerminalTest, AQuestionOfARunOffersAnswersForAll) {
  const struct {
    std::string typed;
    Answer answer;
    int prompts;
  } cases[] = {
      {"y\n", Answer::Yes, 1},
      {"n\n", Answer::No, 1},
      {"a\n", Answer::YesToAll, 1},
      {" S \n", Answer::NoToAll, 1},
      {"no to all\n", Answer::NoToAll, 1},
      {"c\nall\n", Answer::YesToAll, 2},
      // Nothing more can be answered: the rest of the run is skipped without asking.
      {"", Answer::NoToAll, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    in.clear();
    in.str(c.typed);
    err.str("");
    TerminalInteraction terminal(Streams(true, false));
    EXPECT_EQ(terminal.AskYesNoAll("x exists, overwrite it?"), c.answer);
    const std::string prompt = "x exists, overwrite it? [y/n/a=yes to all/s=no to all] ";
    int prompts = 0;
    for (auto at = err.str().find(prompt); at != std::string::npos; at = err.str().find(prompt, at + 1)) ++prompts;
    EXPECT_EQ(prompts, c.prompts) << err.str();
  }
}

// A preset for single questions is widened to the whole run: Yes becomes Yes to all, while No and
// Cancel both become No to all.
TEST_F(TerminalTest, AQuestionOfARunIsAnsweredForAllByAPresetOrWithoutATerminal) {
  const struct {
    std::optional<QuestionPolicy> policy;
    Answer answer;
    std::string said;
  } cases[] = {
      {QuestionPolicy{Answer::Yes, "--overwrite", {}}, Answer::YesToAll, "answered Yes to all (--overwrite)\n"},
      {QuestionPolicy{Answer::No, "--skip-existing", {}}, Answer::NoToAll, "answered No to all (--skip-existing)\n"},
      {QuestionPolicy{Answer::Cancel, "--cancel", {}}, Answer::NoToAll, "answered No to all (--cancel)\n"},
      {std::nullopt, Answer::NoToAll, "answered No to all because there is no terminal to ask\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    err.str("");
    // A default QuestionPolicy acts as no preset, which is why the last case reports the missing
    // terminal as its reason.
    TerminalInteraction terminal(Streams(false, false), c.policy.value_or(QuestionPolicy{}));
    EXPECT_EQ(terminal.AskYesNoAll("x exists, overwrite it?"), c.answer);
    EXPECT_EQ(err.str(), "voluminar-cli: question: x exists, overwrite it?\nvoluminar-cli: " + c.said);
  }
}

TEST_F(TerminalTest, NamesInMessagesQuestionsProgressAndTrackListsAreEscaped) {
  in.str("n\n");
  TerminalInteraction terminal(Streams(true, false));
  terminal.Error("cannot read '\x1b]0;owned\x07'");
  // The line feed inside the name is escaped, while the "\r\r" of the message itself becomes a
  // real break. A name therefore cannot pass for a line of the program's own.
  EXPECT_EQ(terminal.AskYesNo("'a\nb\xE2\x80\xAE' exists\r\rReplace it?"), Answer::No);
  terminal.ProgressText("Adding \x1b[2Kx");
  QuestionPolicy first;
  // The preset picks the track by its number, so nothing is asked, but the list is still printed.
  // The result 0 is the number of the track row; the session row carries -1.
  first.track = 0;
  TerminalInteraction chooser(Streams(false, false), first);
  EXPECT_EQ(chooser.SelectTrack({{"Session 01", -1, false}, {"Track 01 \x1b[31mMODE1", 0, true}}), 0);
  EXPECT_EQ(err.str(),
            "voluminar-cli: error: cannot read '\\x1b]0;owned\\x07'\n"
            "voluminar-cli: 'a\\nb\\u202e' exists\nReplace it? [y/n] "
            "voluminar-cli: Adding \\x1b[2Kx\n"
            "voluminar-cli: the image holds several data tracks:\n"
            "  Session 01\n"
            "    Track 01 \\x1b[31mMODE1\n");
}

// EXPECT_EXIT runs its block in a child process, so the handlers and the recorded signal of one
// case never reach the next. The first signal stays on record: three SIGPIPE and then SIGXFSZ
// still leave StopSignal() at SIGPIPE.
TEST_F(TerminalTest, EveryStopSignalCancelsAndOnlyARequestAgainEndsTheProcess) {
  // The first of any of them is a request to stop that the command sees and acts on.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) {
    SCOPED_TRACE(signal);
    EXPECT_EXIT(
        {
          cli::InstallStopSignalHandlers();
          TerminalInteraction terminal(Streams(false, false));
          const bool before = terminal.Cancelled();
          std::raise(signal);
          std::_Exit(!before && terminal.Cancelled() && cli::StopSignal() == signal ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
  // Every write to a closed pipe or past the size limit raises its signal again: not a quit.
  EXPECT_EXIT(
      {
        cli::InstallStopSignalHandlers();
        for (int i = 0; i < 3; ++i) std::raise(SIGPIPE);
        std::raise(SIGXFSZ);
        std::_Exit(cli::StopSignal() == SIGPIPE ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // What comes second decides: SIGINT or SIGTERM ends the process whichever stop signal came
  // first. It has to die of that second signal itself, not exit with a code, so reaching _Exit(0)
  // fails the case.
  const struct {
    int first;
    int second;
  } quits[] = {{SIGINT, SIGINT}, {SIGINT, SIGTERM}, {SIGTERM, SIGTERM}, {SIGHUP, SIGINT}, {SIGPIPE, SIGINT}};
  for (const auto& q : quits) {
    SCOPED_TRACE(std::to_string(q.first) + " then " + std::to_string(q.second));
    EXPECT_EXIT(
        {
          cli::InstallStopSignalHandlers();
          std::raise(q.first);
          std::raise(q.second);
          std::_Exit(0);
        },
        ::testing::KilledBySignal(q.second), "");
  }
}

// The last argument is matched against the child's standard error. No TerminalInteraction exists
// here and _Exit follows at once, so the hint has to be written by the handler itself.
TEST_F(TerminalTest, CtrlCSaysHowToQuitAtOnce) {
  EXPECT_EXIT(
      {
        cli::InstallStopSignalHandlers();
        std::raise(SIGINT);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "Ctrl-C again");
}

}  // namespace
}  // namespace voluminar
