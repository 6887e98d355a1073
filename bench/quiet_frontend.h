// A front end for benchmarks: shows nothing, answers questions with a fixed answer and keeps
// the last error text.
#pragma once

#include <string>

#include "util/frontend.h"

namespace brindle::bench {

class TQuietFrontEnd : public TFrontEnd {
 public:
  // `answerYes`: every question is answered Yes; otherwise with its default.
  explicit TQuietFrontEnd(bool answerYes = false) : answerYes_(answerYes) {}

  void SetStatus(const std::string&) override {}
  void ShowInfo(const std::string&, const std::string&) override {}
  void ShowError(const std::string& text, const std::string&) override { lastError = text; }
  bool AskYesNo(const std::string&, const std::string&, bool defaultYes) override {
    return answerYes_ || defaultYes;
  }
  int AskChoice(const std::string&, const std::string&, const std::vector<std::string>&,
                int defaultChoice) override {
    return defaultChoice;
  }
  bool AskText(const std::string&, const std::string&, std::string&, bool) override {
    return false;
  }
  void ProcessPendingEvents() override {}
  std::optional<TTrashEntry> MoveToTrash(const std::string&, const TBeforeTrashMove&) override {
    return std::nullopt;
  }
  void OpenPath(const std::string&) override {}
  std::string ClipboardText() override { return {}; }

  std::string lastError;

 private:
  bool answerYes_;
};

}  // namespace brindle::bench
