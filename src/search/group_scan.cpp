/*
 * Decides which entries and posts of one group match a query and reports the hits through the
 * caller's hooks. TScanCandidates matches the entries up front and narrows down the posts,
 * TPostTexts answers for the remaining posts one by one, and ScanGroup joins both in list order.
 * All three share the entry's index in the list as their key. TPostTexts keeps references to the
 * candidates and the query, so both must outlive it.
 */
#include "search/group_scan.h"

#include <algorithm>

#include "catalogue/topic_entry.h"
#include "index/query.h"
#include "search/event_pacer.h"
#include "search/read_ahead.h"
#include "search/topic_search.h"
#include "util/sizes.h"

namespace brindle {
namespace {

// For every entry, whether it matches the query. An entry can only match when it holds the
// longest word the query requires: the entries holding it are found first (in one scan of the
// index file's bytes where the list allows it), and only they are matched whole.
std::vector<uint8_t> MatchingEntries(const TTopicEntries& entries, const TQuery& matcher,
                                     bool charWise) {
  const std::vector<std::string> required = matcher.RequiredWords();
  // With the required words "tea" and "green" the scan looks for "green"; a longer word usually
  // leaves fewer entries to match whole.
  const auto longest = std::max_element(
      required.begin(), required.end(),
      [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
  // A query that requires no word gives nothing to narrow by, so every entry starts at 1 and is
  // matched whole below.
  std::vector<uint8_t> matches = longest == required.end()
                                     ? std::vector<uint8_t>(ToSize(entries.Count()), 1)
                                     : entries.EntriesHolding(*longest);
  for (int i = 0; i < entries.Count(); ++i) {
    if (matches[ToSize(i)])
      matches[ToSize(i)] = matcher.Matches(entries.Get(i), charWise);
  }
  return matches;
}

}  // namespace

TScanCandidates::TScanCandidates(const TTopicEntries& entries, const TQuery& matcher, bool charWise,
                                 bool fullText, TGroupSearchIndex* index)
    : fullText_(fullText),
      count_(entries.Count()),
      entryMatches_(MatchingEntries(entries, matcher, charWise)) {
  // With full text, names_ has one name per entry and is indexed by the entry; otherwise it runs
  // parallel to indices_. NameOf relies on this.
  for (int i = 0; i < count_; ++i) {
    if (fullText || EntryMatches(i)) {
      if (!fullText)
        indices_.push_back(i);
      names_.push_back(TopicPostName(entries.Get(i)));
    }
  }
  if (fullText && index != nullptr)
    fromIndex_ = index->Candidates(matcher, count_);
}

int TScanCandidates::Next(int i) const {
  if (fullText_)
    return i;
  // With indices_ {2, 5, 9}, Next(3) gives 5 and Next(10) gives count_, which ends the caller's
  // loop.
  const auto at = std::lower_bound(indices_.begin(), indices_.end(), i);
  return at == indices_.end() ? count_ : *at;
}

const std::string& TScanCandidates::NameOf(int i) const {
  if (fullText_)
    return names_[ToSize(i)];
  // The position found in indices_ is also the position in names_: with {2, 5, 9}, entry 5 has
  // names_[1]. For an entry not in indices_ this would give another entry's name or run past the
  // end.
  const auto at = std::lower_bound(indices_.begin(), indices_.end(), i);
  return names_[static_cast<size_t>(at - indices_.begin())];
}

std::string TScanCandidates::PostToRead(int i) const {
  std::string name = SearchedPostName(NameOf(i));
  if (fromIndex_ && !fromIndex_->MayMatch(name))
    return {};
  return name;
}

TPostTexts::TPostTexts(const TScanCandidates& candidates, const TPostGroup& posts,
                       const TQuery& matcher, bool charWise, int readerThreads)
    : candidates_(candidates), posts_(posts), matcher_(matcher), charWise_(charWise) {
  // Without readAhead_, Matches reads each post on the calling thread when it is asked for.
  if (posts.Library != nullptr || readerThreads <= 0)
    return;
  const int count = candidates.Count();
  // One slot per entry, so that Matches can ask for result i without a translation. The slots of
  // entries that match by themselves, and of posts the index rules out, stay empty.
  std::vector<std::string> paths(ToSize(count));
  for (int i = 0; i < count; ++i) {
    if (!candidates.EntryMatches(i)) {
      const std::string name = candidates.PostToRead(i);
      if (!name.empty())
        paths[ToSize(i)] = TPostStore::PostPath(posts.Folder, name);
    }
  }
  // The query is captured by reference and used by the reader threads, so it must stay alive and
  // unchanged until readAhead_ is destroyed.
  readAhead_ = std::make_unique<TReadAhead<uint8_t>>(
      std::move(paths),
      [&matcher, charWise](std::string_view text) -> uint8_t {
        return matcher.Matches(text, charWise);
      },
      readerThreads);
}

// Defined here because the header only declares TReadAhead, and destroying the unique_ptr needs
// the complete type.
TPostTexts::~TPostTexts() = default;

std::optional<bool> TPostTexts::Matches(int i, const std::function<bool()>& keepWaiting) {
  if (readAhead_) {
    const uint8_t* result = readAhead_->Get(ToSize(i), keepWaiting);
    if (result == nullptr)
      return std::nullopt;
    return *result != 0;
  }
  const std::string name = candidates_.PostToRead(i);
  if (name.empty())
    return false;
  if (posts_.Library != nullptr)
    return matcher_.Matches(TPostStore::ReadPost(posts_, name).Text, charWise_);
  const std::string path = TPostStore::PostPath(posts_.Folder, name);
  if (path.empty())
    return false;
  return matcher_.Matches(reader_.Read(path), charWise_);
}

TScanCounts ScanGroup(const TScanCandidates& candidates, TPostTexts* texts,
                      const TScanHooks& hooks) {
  TScanCounts counts;
  TEventPacer pacer(hooks.EventInterval);
  const int count = candidates.Count();
  // Events are processed before the question, so a Stop request handled in this very call already
  // ends the wait.
  const auto keepWaiting = [&hooks] {
    hooks.ProcessEvents();
    return !hooks.Stopping();
  };
  // Progress shows when the loop reaches a new thousand of entries.
  int shownThousand = -1;
  for (int i = candidates.Next(0); i < count; i = candidates.Next(i + 1)) {
    // An entry that matches by itself gets mark 1 and its post is not asked for, so it counts as
    // one hit even when the post would match too.
    if (candidates.EntryMatches(i)) {
      if (hooks.AddHit(i, 1))
        ++counts.EntryHits;
    } else if (texts != nullptr) {
      const std::optional<bool> matches = texts->Matches(i, keepWaiting);
      if (!matches) {
        counts.Stopped = true;
        break;
      }
      if (*matches && hooks.AddHit(i, 2))
        ++counts.TextHits;
    }
    // Entries may be skipped, so the thousands are compared rather than testing for a multiple of
    // 1000: visiting 0, 2500 and 2600 reports 0 and 2500.
    if (i / 1000 != shownThousand) {
      shownThousand = i / 1000;
      hooks.Progress(i, count);
    }
    if (pacer.Due())
      hooks.ProcessEvents();
    if (hooks.Stopping()) {
      counts.Stopped = true;
      break;
    }
  }
  return counts;
}

}  // namespace brindle
