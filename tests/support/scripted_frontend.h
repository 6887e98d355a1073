// A front end for tests: records every event and answers questions and prompts from a
// script. Unscripted questions get their default answer; unscripted prompts are cancelled.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "util/frontend.h"

namespace brindle::test {

class TScriptedFrontEnd : public TFrontEnd {
 public:
  // Every event, in order, as "kind: text" (kinds: status, info, error, question, prompt,
  // trash, open).
  std::vector<std::string> events;
  std::vector<std::string> statuses;
  std::vector<std::string> messages;  // info and error texts
  std::vector<std::string> trashed;
  std::vector<std::string> opened;
  std::string clipboard;

  // Answers for the coming questions and prompts, taken in order.
  std::deque<bool> yesNoAnswers;
  std::deque<int> choiceAnswers;
  std::deque<std::optional<std::string>> textAnswers;  // nullopt cancels
  // When set, answers every prompt from its text instead (nullopt cancels); for prompts
  // whose right answer is only known once asked.
  std::function<std::optional<std::string>(const std::string& prompt)> promptAnswerer;
  // Trash: false makes MoveToTrash fail; otherwise the path goes into the desktop's trash
  // (util/trash.h, under $XDG_DATA_HOME) with useDesktopTrash, else it is removed from disk.
  bool trashWorks = true;
  bool useDesktopTrash = false;
  // Called on every ProcessPendingEvents, with the number of calls so far (from 1); lets a
  // test press Stop in the middle of a long operation.
  std::function<void(int)> onPendingEvents;
  int pendingEventCalls = 0;
  // Called whenever a long operation starts or ends.
  std::function<void()> onLongOperationChanged;
  // Called whenever the rows to show changed.
  std::function<void()> onTopicViewChanged;

  void SetStatus(const std::string& text) override;
  void ShowInfo(const std::string& text, const std::string& caption) override;
  void ShowError(const std::string& text, const std::string& caption) override;
  bool AskYesNo(const std::string& text, const std::string& caption, bool defaultYes) override;
  int AskChoice(const std::string& text, const std::string& caption,
                const std::vector<std::string>& choices, int defaultChoice) override;
  bool AskText(const std::string& caption, const std::string& prompt, std::string& answer,
               bool hidden) override;
  void ProcessPendingEvents() override;
  std::optional<TTrashEntry> MoveToTrash(const std::string& path,
                                         const TBeforeTrashMove& beforeMove) override;
  void OpenPath(const std::string& target) override;
  std::string ClipboardText() override { return clipboard; }
  void LongOperationChanged() override {
    if (onLongOperationChanged)
      onLongOperationChanged();
  }
  void TopicViewChanged() override {
    if (onTopicViewChanged)
      onTopicViewChanged();
  }

  // The last status text, or empty.
  std::string LastStatus() const { return statuses.empty() ? std::string() : statuses.back(); }
};

}  // namespace brindle::test
