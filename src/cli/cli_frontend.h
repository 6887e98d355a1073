// The command-line tool's front end: events go to standard error, one line each.
#pragma once

#include <string>

#include "catalogue/operation_runner.h"
#include "cli/text_streams.h"
#include "util/frontend.h"

namespace brindle::cli {

// `text` made safe for one terminal line: every control byte shown escaped
// (EscapeControlBytes), so that no escape sequence reaches the terminal and one event stays
// one line. Other bytes (code-page texts) are kept.
std::string TerminalSafe(const std::string& text);

// The events go to `events` one line each, passed through TerminalSafe. Data a command prints
// to standard output is not changed.
class TCliFrontEnd : public TFrontEnd {
 public:
  // `answerYes`: questions are answered Yes (the --yes option); otherwise with their default.
  explicit TCliFrontEnd(bool answerYes, TTextStream& events = StandardError());

  void SetStatus(const std::string& text) override;
  void ShowInfo(const std::string& text, const std::string& caption) override;
  void ShowError(const std::string& text, const std::string& caption) override;
  bool AskYesNo(const std::string& text, const std::string& caption, bool defaultYes) override;
  // Reads one line from standard input; end of input cancels.
  int AskChoice(const std::string& text, const std::string& caption,
                const std::vector<std::string>& choices, int defaultChoice) override;
  bool AskText(const std::string& caption, const std::string& prompt, std::string& answer,
               bool hidden) override;
  // The first interrupt (Ctrl+C) requests a stop, a second one ends the program (and so
  // aborts a request that is waiting on the network).
  void ProcessPendingEvents() override;
  std::optional<TTrashEntry> MoveToTrash(const std::string& path,
                                         const TBeforeTrashMove& beforeMove) override;
  void OpenPath(const std::string& target) override;
  std::string ClipboardText() override;

  // The runner whose operation the first interrupt stops (the opened knowledge base's).
  void StopThrough(TOperationRunner& operations) { operations_ = &operations; }

  // Whether an error message was shown; commands then exit with status 1.
  bool ErrorShown() const { return errorShown_; }
  // The text of the last status line or message; empty before the first.
  const std::string& LastMessage() const { return lastMessage_; }
  // Whether Ctrl+C was pressed; the command then exits with status 1.
  static bool Interrupted();
  // Installs the interrupt handler that ProcessPendingEvents reads.
  static void CatchInterrupts();

 private:
  void Event(const char* kind, const std::string& text);

  bool answerYes_;
  TTextStream& events_;
  bool errorShown_ = false;
  std::string lastMessage_;
  TOperationRunner* operations_ = nullptr;
};

}  // namespace brindle::cli
