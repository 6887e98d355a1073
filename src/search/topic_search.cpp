#include "search/topic_search.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "catalogue/knowledge_base.h"
#include "catalogue/post_store.h"
#include "catalogue/topic_entry.h"
#include "index/post_reader.h"
#include "index/query.h"
#include "index/search_index.h"
#include "library/biglib.h"
#include "search/event_pacer.h"
#include "search/read_ahead.h"
#include "util/sizes.h"
#include "util/strtools.h"
#include "util/timing.h"

namespace brindle {

std::string SearchedPostName(std::string_view name) {
  return ExpandOldPostName(Trim(name));
}

namespace {

// The post names of the entries that can become hits, taken before the loop: the list itself
// may change while events are processed (a post deleted or retitled). With full text every
// entry can become one; otherwise only the entries that match do.
class TSnapshotNames {
 public:
  TSnapshotNames(const TTopicEntries& entries, const std::vector<uint8_t>& entryMatches,
                 bool everyEntry)
      : everyEntry_(everyEntry), count_(entries.Count()) {
    for (int i = 0; i < count_; ++i) {
      if (everyEntry || entryMatches[ToSize(i)]) {
        if (!everyEntry)
          indices_.push_back(i);
        names_.push_back(TopicPostName(entries.Get(i)));
      }
    }
  }
  // The first entry at or after `i` that can become a hit; the entry count when none is left.
  int Next(int i) const {
    if (everyEntry_)
      return i;
    const auto at = std::lower_bound(indices_.begin(), indices_.end(), i);
    return at == indices_.end() ? count_ : *at;
  }
  // REQUIRES: entry i can become a hit.
  const std::string& Of(int i) const {
    if (everyEntry_)
      return names_[ToSize(i)];
    const auto at = std::lower_bound(indices_.begin(), indices_.end(), i);
    return names_[static_cast<size_t>(at - indices_.begin())];
  }

 private:
  bool everyEntry_;
  int count_;
  std::vector<int> indices_;  // ascending: the entries named, unless everyEntry_
  std::vector<std::string> names_;
};

// For every entry, whether it matches the query. An entry can only match when it holds the
// longest word the query requires: the entries holding it are found first (in one scan of the
// index file's bytes where the list allows it), and only they are matched whole.
std::vector<uint8_t> MatchingEntries(const TTopicEntries& entries, const TQuery& matcher,
                                     bool charWise) {
  const std::vector<std::string> required = matcher.RequiredWords();
  const auto longest = std::max_element(
      required.begin(), required.end(),
      [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
  std::vector<uint8_t> matches = longest == required.end()
                                     ? std::vector<uint8_t>(ToSize(entries.Count()), 1)
                                     : entries.EntriesHolding(*longest);
  for (int i = 0; i < entries.Count(); ++i) {
    if (matches[ToSize(i)])
      matches[ToSize(i)] = matcher.Matches(entries.Get(i), charWise);
  }
  return matches;
}

void Search(TKnowledgeBase& kb, const std::string& query, bool fullText,
            const TSearchPacing& pacing) {
  TTopicList& topics = kb.TopicList;
  TFrontEnd& frontEnd = kb.FrontEnd();
  const TOperationRunner& operations = kb.Operations();
  topics.StartFilteredView();
  frontEnd.SetStatus("Start search...");

  const TTopicEntries& entries = topics.Entries();
  const int count = entries.Count();
  TStopwatch stopwatch;
  const bool charWise = !kb.Catalogue.IsSysGroup();
  const bool parked = kb.Catalogue.IsParkedGroup();
  const TPostGroup postGroup = kb.CurrentPostGroup();
  const TQuery matcher(query);

  // The entries are in memory: matching them all first changes nothing that can be seen,
  // and tells the readers which posts they need not read. The loop works on this snapshot.
  const std::vector<uint8_t> entryMatches = MatchingEntries(entries, matcher, charWise);
  const TSnapshotNames names(entries, entryMatches, fullText);
  // Where the post of snapshot entry i stands in the list now; -1 when it is gone.
  const auto currentIndex = [&topics, &entries, &names](int i) {
    if (i < entries.Count() && SamePostName(TopicPostNameView(entries.Get(i)), names.Of(i)))
      return i;
    return topics.FindPostName(names.Of(i));
  };
  const auto addHit = [&](int i, int32_t mark) {
    const int index = currentIndex(i);
    if (index < 0)
      return false;
    topics.AddHit(index, mark);
    return true;
  };

  // The index names the posts that can match; the others need not be read.
  std::optional<TCandidates> candidates;
  if (fullText && pacing.useIndex) {
    if (TGroupSearchIndex* index = kb.SearchIndex())
      candidates = index->Candidates(matcher, count);
  }
  const auto mayMatch = [&candidates](const std::string& postName) {
    return !candidates || candidates->MayMatch(postName);
  };
  // The file to read for snapshot entry i; empty when the post cannot match.
  const auto postPath = [&topics, &names, &mayMatch](int i) {
    const std::string name = SearchedPostName(names.Of(i));
    return mayMatch(name) ? TPostStore::PostPath(topics.GroupFolder(), name) : std::string();
  };
  std::optional<TReadAhead<uint8_t>> readAhead;
  if (fullText && !parked && pacing.readerThreads > 0) {
    std::vector<std::string> paths(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      if (!entryMatches[ToSize(i)])
        paths[ToSize(i)] = postPath(i);
    }
    readAhead.emplace(
        std::move(paths),
        [&matcher, charWise](std::string_view text) -> uint8_t {
          return matcher.Matches(text, charWise);
        },
        pacing.readerThreads);
  }

  // A list shown whole again (a post added while events were processed) ends the search as
  // "All" does.
  const auto stopping = [&operations, &topics] {
    return operations.Stopping() || !topics.Filtered();
  };
  TPostReader reader;
  TEventPacer pacer(pacing.eventInterval);
  int entryHits = 0;
  int textHits = 0;
  // The loop visits the entries that can become hits: every entry with the post texts, else
  // only the matching ones. Progress shows when it reaches a new thousand of entries.
  int shownThousand = -1;
  for (int i = names.Next(0); i < count; i = names.Next(i + 1)) {
    if (entryMatches[ToSize(i)]) {
      if (addHit(i, 1))
        ++entryHits;
    } else if (fullText) {
      bool textMatches = false;
      if (readAhead) {
        const uint8_t* result = readAhead->Get(static_cast<size_t>(i), [&] {
          frontEnd.ProcessPendingEvents();
          return !stopping();
        });
        if (result == nullptr)
          break;
        textMatches = *result != 0;
      } else if (parked) {
        const std::string name = SearchedPostName(names.Of(i));
        textMatches =
            mayMatch(name) && matcher.Matches(TPostStore::ReadPost(postGroup, name).Text, charWise);
      } else {
        const std::string path = postPath(i);
        textMatches = !path.empty() && matcher.Matches(reader.Read(path), charWise);
      }
      if (textMatches && addHit(i, 2))
        ++textHits;
    }
    if (i / 1000 != shownThousand) {
      shownThousand = i / 1000;
      topics.ShowHitsSoFar();
      kb.Operations().SetProgress(i, count);
      frontEnd.SetStatus("Searching (" + std::to_string(i) + "/" + std::to_string(count) + ") ...");
    }
    if (pacer.Due())
      frontEnd.ProcessPendingEvents();
    if (stopping())
      break;
  }
  readAhead.reset();

  std::string message = "Search finished!  " + std::to_string(entryHits) + " results in topics";
  if (fullText)
    message += ",  " + std::to_string(textHits) + " results in files.";
  message += ", time spent: " + std::to_string(stopwatch.StopwatchMs() / 1000) + "s";
  frontEnd.SetStatus(message);
  // A search ended by "All" (or a group change) shows the whole list: the runner settles the
  // view.
}

}  // namespace

bool SearchTopics(TKnowledgeBase& kb, const std::string& query, bool fullText,
                  const TSearchPacing& pacing) {
  return kb.Operations().Run(TOperationKind::Search, [&] { Search(kb, query, fullText, pacing); });
}

}  // namespace brindle
