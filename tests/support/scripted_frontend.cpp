/*
 * Stands in for the user: calls are logged to `events` in one common order, and several kinds also
 * go to a list of their own. Questions and prompts take their answers from the front of queues
 * that the test fills beforehand, so none of them waits for input.
 */
#include "support/scripted_frontend.h"

#include <filesystem>
#include <system_error>

namespace brindle::test {

void TScriptedFrontEnd::SetStatus(const std::string& text) {
  statuses.push_back(text);
  events.push_back("status: " + text);
}

void TScriptedFrontEnd::ShowInfo(const std::string& text, const std::string&) {
  messages.push_back(text);
  events.push_back("info: " + text);
}

void TScriptedFrontEnd::ShowError(const std::string& text, const std::string&) {
  messages.push_back(text);
  events.push_back("error: " + text);
}

bool TScriptedFrontEnd::AskYesNo(const std::string& text, const std::string&, bool defaultYes) {
  bool yes = defaultYes;
  // With {false, true} queued, the first question gets no, the second yes, and a third its
  // default.
  if (!yesNoAnswers.empty()) {
    yes = yesNoAnswers.front();
    yesNoAnswers.pop_front();
  }
  events.push_back("question: " + text + (yes ? " -> yes" : " -> no"));
  return yes;
}

int TScriptedFrontEnd::AskChoice(const std::string& text, const std::string&,
                                 const std::vector<std::string>&, int defaultChoice) {
  int choice = defaultChoice;
  if (!choiceAnswers.empty()) {
    choice = choiceAnswers.front();
    choiceAnswers.pop_front();
  }
  events.push_back("choice: " + text + " -> " + std::to_string(choice));
  return choice;
}

bool TScriptedFrontEnd::AskText(const std::string&, const std::string& prompt, std::string& answer,
                                bool) {
  events.push_back("prompt: " + prompt);
  // The answerer goes first and leaves textAnswers untouched. A cancelled prompt does not change
  // `answer`.
  if (promptAnswerer) {
    const std::optional<std::string> reply = promptAnswerer(prompt);
    if (reply)
      answer = *reply;
    return reply.has_value();
  }
  // An empty queue and a queued nullopt both cancel, but the nullopt is used up: with {nullopt,
  // "x"} the first prompt is cancelled and the second gets "x".
  if (textAnswers.empty() || !textAnswers.front()) {
    if (!textAnswers.empty())
      textAnswers.pop_front();
    return false;
  }
  answer = *textAnswers.front();
  textAnswers.pop_front();
  return true;
}

void TScriptedFrontEnd::ProcessPendingEvents() {
  ++pendingEventCalls;
  if (onPendingEvents)
    onPendingEvents(pendingEventCalls);
}

std::optional<TTrashEntry> TScriptedFrontEnd::MoveToTrash(const std::string& path,
                                                          const TBeforeTrashMove& beforeMove) {
  // Logged before the outcome is known, so failed attempts show up here but not in `trashed`.
  events.push_back("trash: " + path);
  if (!trashWorks)
    return std::nullopt;
  std::optional<TTrashEntry> entry;
  if (useDesktopTrash) {
    entry = TFrontEnd::MoveToTrash(path, beforeMove);
  } else {
    entry = TTrashEntry{std::filesystem::path(path).filename().string(), path, {}};
    // Called while the path is still on disk, and so also when the removal then fails.
    if (beforeMove)
      beforeMove(*entry);
    std::error_code error;
    // remove_all returns 0 without an error for a path that does not exist; that counts as a
    // failure as well.
    if (std::filesystem::remove_all(path, error) == 0 || error)
      entry.reset();
  }
  if (entry)
    trashed.push_back(path);
  return entry;
}

void TScriptedFrontEnd::OpenPath(const std::string& target) {
  opened.push_back(target);
  events.push_back("open: " + target);
}

}  // namespace brindle::test
