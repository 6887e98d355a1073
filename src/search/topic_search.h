// The search of the current group's topic list: titles (the whole entry "name : title"),
// and with full text the posts' texts. Results go to the topic list's hits in list order:
// mark 1 for an entry that matches, 2 for one whose post text matches; the filtered view
// shows them. Progress, results and duration go to the status line.
//
// Runs on the calling thread as the knowledge base's long operation (operation_runner.h);
// between entries it lets the front end process its events and ends at Stop, All, a group
// change or the program's end. Post files of a folder group are read ahead on worker
// threads; a parked group's posts are read through the group library on the calling thread.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "search/search_request.h"

namespace brindle {

class TIndexUpkeep;
class TKnowledgeBase;

struct TSearchPacing {
  // Pending events are processed after the first entry, then after an entry once this much
  // time has passed (and while waiting for a post). Zero: after every entry.
  std::chrono::milliseconds eventInterval{10};
  // Threads besides the calling one that read and match post files ahead of the loop (the
  // calling thread reads too while it would wait); 0: the loop reads each post itself when
  // it comes to it.
  int readerThreads = 1;
};

// A search of the current group with `request` (its Scope is not looked at; see TQuery for
// the query). The index is used as request.Index says (index_choice.h); `upkeep` is the
// desktop's, for TIndexPolicy::KeptUp. A post file that cannot be read counts as an empty
// text. A group that is parked raises the library's errors. False, with nothing done, while
// another long operation runs.
bool SearchTopics(TKnowledgeBase& kb, const TSearchRequest& request,
                  const TSearchPacing& pacing = {}, TIndexUpkeep* upkeep = nullptr);

// The post name of a topic entry as the search and the duplicate check read it: `name`
// (already cut from the entry) trimmed, and a name of at most 4 characters in its
// "tip_" + 4 digits form.
std::string SearchedPostName(std::string_view name);

}  // namespace brindle
