// The search of the current group's topic list: titles (the whole entry "name : title"),
// and with `fullText` the posts' texts. Results go to the topic list's hits in list order:
// mark 1 for an entry that matches, 2 for one whose post text matches; the filtered view
// shows them. Progress, results and duration go to the status line.
//
// Runs on the calling thread as the knowledge base's long operation (operation_runner.h);
// between entries it lets the front end process its events and ends at Stop, All, a group
// change or the program's end. Post
// files of a folder group are read ahead on worker threads; a parked group's posts are read
// through the group library on the calling thread.
#pragma once

#include <chrono>
#include <string>

namespace brindle {

class TKnowledgeBase;

struct TSearchPacing {
  // Pending events are processed after the first entry, then after an entry once this much
  // time has passed (and while waiting for a post). Zero: after every entry.
  std::chrono::milliseconds eventInterval{10};
  // Threads besides the calling one that read and match post files ahead of the loop (the
  // calling thread reads too while it would wait); 0: the loop reads each post itself when
  // it comes to it.
  int readerThreads = 1;
  // Full-text search asks the group's search index (TKnowledgeBase::SearchIndex) which posts
  // can match and reads only those; false reads every post.
  bool useIndex = true;
};

// A search with `query` (see TQuery); `fullText` also searches the posts' texts. A post file
// that cannot be read counts as an empty text. A group that is parked raises the library's
// errors. False, with nothing done, while another long operation runs.
bool SearchTopics(TKnowledgeBase& kb, const std::string& query, bool fullText,
                  const TSearchPacing& pacing = {});

// The post name of a topic entry as the search and the duplicate check read it: `name`
// (already cut from the entry) trimmed, and a name of at most 4 characters in its
// "tip_" + 4 digits form.
std::string SearchedPostName(std::string_view name);

}  // namespace brindle
