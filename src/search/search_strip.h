// The logic of the main window's search strip, without the window: the search button, the
// Enter key, Auto Locate with its 300 ms timer, Stop and All. Searches and the duplicate check
// run through the knowledge base's operation runner, whose guard keeps a second one from
// starting inside a running one.
//
// The window owns the edit, the check box, the scope control, the timer and the busy
// indicator; it forwards their events here as a TSearchRequest and does what the results
// say. brindle-cli makes the same one call.
#pragma once

#include <string>
#include <utility>

#include "search/every_group_search.h"
#include "search/search_request.h"
#include "search/topic_search.h"

namespace brindle {

class TIndexUpkeep;
class TKnowledgeBase;

// What the window does with its one-shot Auto Locate timer after a change of the search text.
enum class TTimerAction {
  Keep,     // leave it as it is
  Stop,     // stop it
  Restart,  // stop it and start it again (300 ms)
};

class TSearchStrip {
 public:
  // `upkeep` (may be null) is the desktop's index upkeep, for TIndexPolicy::KeptUp and for
  // deciding whether a full-text search can follow typing; it must outlive the strip.
  explicit TSearchStrip(TKnowledgeBase& kb, TSearchPacing pacing = {},
                        TIndexUpkeep* upkeep = nullptr);

  // True while a long operation (a search, the duplicate check, an import...) runs.
  bool Busy() const;

  // The search button, the Enter key and the timer: searches as `request` says, for its
  // query trimmed; an empty query shows the whole list. Dropped while Busy(). A search of
  // every group leaves its hits in GroupHits(); a search of this group clears them.
  void GoSearch(const TSearchRequest& request);

  // A change of the search text (request.Query untrimmed). Nothing happens while Auto Locate
  // is off, nor for a full-text search that cannot follow typing (TypingSearches). Otherwise:
  // an empty text shows the whole list; any other text stops a running search, and searches
  // at once when it ends with a blank, else after the timer.
  TTimerAction TextChanged(const TSearchRequest& request, bool autoLocate);

  // Whether a change of the text may start a search of `kind` over `scope`: always for titles;
  // for full text only when every group searched has a complete index known fresh (its folder
  // watched, or a parked group's), so that the search reads no post it need not read.
  bool TypingSearches(TSearchKind kind, TSearchScope scope) const;

  // The Stop button (TOperationRunner::Stop).
  void Stop();
  // The All button: ends a running search and shows the whole list.
  void ListAll();

  // The hits of the last search of every group.
  const TGroupHits& GroupHits() const { return groupHits_; }
  // Whether the last search that ran searched every group.
  bool ShowsEveryGroup() const { return showsEveryGroup_; }

  // How the front end's user asks for a search of every group, for the status of a search of
  // this group that found nothing ("Ctrl+Shift+F" by default).
  void SetEveryGroupHint(std::string hint) { everyGroupHint_ = std::move(hint); }

  // The duplicate check of the current group (TFingerprinter of the knowledge base); refused
  // while another long operation runs.
  void CheckDuplicates();

 private:
  TKnowledgeBase& kb_;
  TSearchPacing pacing_;
  TIndexUpkeep* upkeep_;
  // After a search of this group that found nothing: the status says where it looked, and how
  // many posts the other groups hold for the query when counting them is cheap.
  void SayNothingHere(const TSearchRequest& request);

  TGroupHits groupHits_;
  bool showsEveryGroup_ = false;
  std::string everyGroupHint_ = "Ctrl+Shift+F";
};

}  // namespace brindle
