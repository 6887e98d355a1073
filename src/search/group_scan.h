// One group's search in three steps, shared by the search of the current group and the search
// of every group:
//   - the candidates (TScanCandidates): which entries match by their own text, which entries
//     can still become hits, and which posts the group's index says can match;
//   - the reading (TPostTexts): the candidate posts read and matched, ahead on worker threads
//     for a folder group, through the library for a parked one;
//   - the loop (ScanGroup): the entries visited in list order, with progress, pending events
//     and Stop between two of them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/post_store.h"
#include "catalogue/topic_entries.h"
#include "index/post_reader.h"
#include "index/search_index.h"

namespace brindle {

class TQuery;
template <class TResult>
class TReadAhead;

class TScanCandidates {
 public:
  // Matches every entry of `entries` first (they are in memory); with `fullText` every entry
  // can become a hit, and `index` (may be null) names the posts that can match. The post
  // names are copied: the loop works on this snapshot while the list may change.
  TScanCandidates(const TTopicEntries& entries, const TQuery& matcher, bool charWise, bool fullText,
                  TGroupSearchIndex* index);

  int Count() const { return count_; }
  bool FullText() const { return fullText_; }
  // Whether entry i matches by its own text ("name : title").
  bool EntryMatches(int i) const { return entryMatches_[static_cast<size_t>(i)] != 0; }
  // The first entry at or after `i` that can become a hit; Count() when none is left.
  int Next(int i) const;
  // The post name of entry i as listed. REQUIRES: entry i can become a hit.
  const std::string& NameOf(int i) const;
  // The post of entry i as the search reads it (SearchedPostName), or "" when the index shows
  // that it cannot match.
  std::string PostToRead(int i) const;

 private:
  bool fullText_;
  int count_;
  std::vector<uint8_t> entryMatches_;
  std::vector<int> indices_;  // ascending: the entries named, unless fullText_
  std::vector<std::string> names_;
  std::optional<TCandidates> fromIndex_;
};

class TPostTexts {
 public:
  // Reads the posts of `posts` that `candidates` names (the entries that do not match by
  // themselves). `readerThreads` > 0 reads a folder group's files ahead on that many threads.
  TPostTexts(const TScanCandidates& candidates, const TPostGroup& posts, const TQuery& matcher,
             bool charWise, int readerThreads);
  ~TPostTexts();
  TPostTexts(const TPostTexts&) = delete;
  TPostTexts& operator=(const TPostTexts&) = delete;

  // Whether the post of entry i matches; a post that cannot be read is an empty text. While
  // it waits for a worker, `keepWaiting` is called about every 10 ms; nullopt when it gave up.
  std::optional<bool> Matches(int i, const std::function<bool()>& keepWaiting);

 private:
  const TScanCandidates& candidates_;
  TPostGroup posts_;
  const TQuery& matcher_;
  bool charWise_;
  std::unique_ptr<TReadAhead<uint8_t>> readAhead_;
  TPostReader reader_;  // without readers ahead
};

// What the loop tells its caller and asks it.
struct TScanHooks {
  // Entry i became a hit with `mark` (1: the entry, 2: the post's text); false when the
  // caller found it gone meanwhile (it is then not counted).
  std::function<bool(int i, int32_t mark)> AddHit;
  // The loop reached entry i of `count`, the first of a new thousand.
  std::function<void(int i, int count)> Progress;
  std::function<void()> ProcessEvents;
  std::function<bool()> Stopping;
  std::chrono::milliseconds EventInterval{10};
};

struct TScanCounts {
  int EntryHits = 0;
  int TextHits = 0;
  bool Stopped = false;  // Stopping() ended the loop before its end
};

// Visits the entries that can become hits in list order. `texts` may be null without full
// text.
TScanCounts ScanGroup(const TScanCandidates& candidates, TPostTexts* texts,
                      const TScanHooks& hooks);

}  // namespace brindle
