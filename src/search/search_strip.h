// The logic of the main window's search strip, without the window: the search button, the
// Enter key, Auto Locate with its 300 ms timer, Stop and All. Searches and the duplicate check
// run through the knowledge base's operation runner, whose guard keeps a second one from
// starting inside a running one.
//
// The window owns the edit, the check box, the timer and the busy indicator; it forwards
// their events here and does what the results say.
#pragma once

#include <string>

#include "search/topic_search.h"

namespace brindle {

class TKnowledgeBase;

// What the window does with its one-shot Auto Locate timer after a change of the search text.
enum class TTimerAction {
  Keep,     // leave it as it is
  Stop,     // stop it
  Restart,  // stop it and start it again (300 ms)
};

class TSearchStrip {
 public:
  explicit TSearchStrip(TKnowledgeBase& kb, TSearchPacing pacing = {});

  // True while a long operation (a search, the duplicate check, an import...) runs.
  bool Busy() const;

  // The search button, the Enter key and the timer: searches for `text` trimmed, or shows
  // the whole list for an empty text. Dropped while Busy().
  void GoSearch(const std::string& text, bool fullText);

  // A change of the search text. Nothing happens while `fullText` is checked or Auto Locate
  // is off. Otherwise: an empty text shows the whole list; any other text stops a running
  // search, and searches at once when it ends with a blank, else after the timer.
  TTimerAction TextChanged(const std::string& text, bool fullText, bool autoLocate);

  // The Stop button (TOperationRunner::Stop).
  void Stop();
  // The All button: ends a running search and shows the whole list.
  void ListAll();

  // Whether full-text searches ask the group's search index (TSearchPacing::useIndex).
  void SetUseIndex(bool on) { pacing_.useIndex = on; }

  // The duplicate check of the current group (TFingerprinter of the knowledge base); refused
  // while another long operation runs.
  void CheckDuplicates();

 private:
  TKnowledgeBase& kb_;
  TSearchPacing pacing_;
};

}  // namespace brindle
