/*
 * Turns the questions, messages and requests of the program's operations into lines of text, so
 * that commands can run unattended. Output goes through Event, which builds one labelled entry and
 * writes it to the event stream. Yes/no questions and choices are settled at once from the options
 * and defaults; AskText alone reads standard input. Ctrl+C only raises a counter in the signal
 * handler, and ProcessPendingEvents later turns that counter into a stop or an end, so an
 * interrupt takes effect when a running operation calls it.
 */
#include "cli/cli_frontend.h"

#include <spawn.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <iostream>

#include "util/trash.h"

extern char** environ;

namespace brindle::cli {
namespace {

// Written by the signal handler and read by normal code, hence volatile sig_atomic_t. Nothing sets
// it back to 0, so Interrupted stays true for the rest of the process.
volatile std::sig_atomic_t interrupts = 0;

void OnInterrupt(int) {
  // The count stays at 2, the highest value ProcessPendingEvents tells apart, so holding Ctrl+C
  // cannot overflow it.
  if (interrupts < 2)
    interrupts = interrupts + 1;
}

// While it lives, a terminal on standard input does not show what is typed (a password).
class TEchoOff {
 public:
  explicit TEchoOff(bool wanted) {
    // tcgetattr fails when standard input is a pipe or a file; then nothing is changed and active_
    // stays false, so the destructor restores nothing.
    if (!wanted || ::tcgetattr(STDIN_FILENO, &saved_) != 0)
      return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    active_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0;
  }
  ~TEchoOff() {
    if (active_)
      ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }
  TEchoOff(const TEchoOff&) = delete;
  TEchoOff& operator=(const TEchoOff&) = delete;
  bool Active() const { return active_; }

 private:
  termios saved_{};
  bool active_ = false;
};

}  // namespace

std::string TerminalSafe(const std::string& text) {
  return EscapeControlBytes(text, false);
}

TCliFrontEnd::TCliFrontEnd(bool answerYes, TTextStream& events)
    : answerYes_(answerYes), events_(events) {}

void TCliFrontEnd::CatchInterrupts() {
  std::signal(SIGINT, OnInterrupt);
}

bool TCliFrontEnd::Interrupted() {
  return interrupts > 0;
}

void TCliFrontEnd::Event(const char* kind, const std::string& text) {
  // A message of several lines keeps its line breaks: the lines after the first are indented,
  // so that every line of standard error still tells which event it belongs to.
  std::string out = std::string(kind) + ": ";
  // Cuts trailing line breaks, so that they add no empty indented lines. A text of nothing but
  // breaks becomes empty and still gives one line with its kind.
  const std::string_view lines = std::string_view(text).substr(
      0,
      text.find_last_not_of("\r\n") == std::string::npos ? 0 : text.find_last_not_of("\r\n") + 1);
  size_t start = 0;
  for (;;) {
    const size_t end = lines.find_first_of("\r\n", start);
    out += TerminalSafe(std::string(lines.substr(start, end - start))) + "\n";
    if (end == std::string_view::npos)
      break;
    // Steps over CR LF as one break: "a\r\nb\n" of kind info comes out as "info: a" and then "
    // b".
    start = end + (lines.substr(end, 2) == "\r\n" ? 2 : 1);
    out += "  ";
  }
  events_.Write(out);
}

void TCliFrontEnd::SetStatus(const std::string& text) {
  // An empty status is still written as an event, but LastMessage keeps the previous text.
  if (!text.empty())
    lastMessage_ = text;
  Event("status", text);
}

void TCliFrontEnd::ShowInfo(const std::string& text, const std::string&) {
  lastMessage_ = text;
  Event("info", text);
}

void TCliFrontEnd::ShowError(const std::string& text, const std::string&) {
  errorShown_ = true;
  Event("error", text);
}

bool TCliFrontEnd::AskYesNo(const std::string& text, const std::string&, bool defaultYes) {
  const bool yes = answerYes_ || defaultYes;
  Event("question", text + (yes ? " -> yes" : " -> no"));
  if (!yes)
    lastMessage_ = "Answered No (--yes answers Yes): " + text;
  return yes;
}

int TCliFrontEnd::AskChoice(const std::string& text, const std::string&,
                            const std::vector<std::string>& choices, int defaultChoice) {
  // A default outside the list, such as -1, is shown as "-" and returned unchanged; --yes has no
  // influence here.
  const bool known = defaultChoice >= 0 && defaultChoice < static_cast<int>(choices.size());
  Event("question", text + " -> " + (known ? choices[static_cast<size_t>(defaultChoice)] : "-"));
  return defaultChoice;
}

bool TCliFrontEnd::AskText(const std::string&, const std::string& prompt, std::string& answer,
                           bool hidden) {
  Event("prompt", prompt);
  std::string line;
  bool answered = false;
  {
    // The inner block ends the echo suppression as soon as the line is read, before either return
    // below.
    const TEchoOff echoOff(hidden);
    answered = static_cast<bool>(std::getline(std::cin, line));
    if (echoOff.Active())
      events_.Write("\n");  // the Enter the terminal did not show
  }
  // At end of input `answer` keeps the caller's value; an empty line, by contrast, counts as an
  // answer.
  if (!answered)
    return false;
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  answer = line;
  return true;
}

void TCliFrontEnd::ProcessPendingEvents() {
  // The counter is never reset, so each later call repeats the request. Before StopThrough there
  // is no runner, and a first interrupt is only counted.
  if (interrupts >= 1 && operations_ != nullptr)
    operations_->RequestStop();
  if (interrupts >= 2)
    RequestEnd();
}

std::optional<TTrashEntry> TCliFrontEnd::MoveToTrash(const std::string& path,
                                                     const TBeforeTrashMove& beforeMove) {
  std::optional<TTrashEntry> moved = TFrontEnd::MoveToTrash(path, beforeMove);
  Event("trash", path + (moved ? "" : " (failed)"));
  return moved;
}

void TCliFrontEnd::OpenPath(const std::string& target) {
  Event("open", target);
  // Started without a shell, so the target is one argument whatever it holds.
  char program[] = "xdg-open";
  std::string argument = target;
  char* argv[] = {program, argument.data(), nullptr};
  pid_t pid = 0;
  posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
}

std::string TCliFrontEnd::ClipboardText() {
  return {};
}

}  // namespace brindle::cli
