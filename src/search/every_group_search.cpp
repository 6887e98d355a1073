/*
 * Searches a list of groups one after another and gathers the hits of all of them in a TGroupHits.
 * Both entry points take a snapshot of the searchable groups, ask TIndexChoice for each group's
 * index and run the same per-group scan; they differ in their hooks and in what they do with a
 * hit. SearchEveryGroup runs as the long operation, shows progress and stores hits, while
 * CountInOtherGroups stays quiet and adds up a number. In TGroupHits a group has to be started
 * before its hits are added, since a hit takes its group number from the group started last.
 */
#include "search/every_group_search.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <utility>

#include "catalogue/group_posts.h"
#include "catalogue/knowledge_base.h"
#include "catalogue/topic_entry.h"
#include "index/query.h"
#include "index/search_index.h"
#include "search/group_scan.h"
#include "search/index_choice.h"
#include "util/strtools.h"
#include "util/timing.h"

namespace brindle {

void TGroupHits::Clear() {
  groups_.clear();
  hits_.clear();
}

void TGroupHits::StartGroup(int number, std::string name, bool readOnly, TGroupPaths paths) {
  groups_.push_back({number, std::move(name), readOnly, std::move(paths)});
}

// Needs an earlier StartGroup since the last Clear: back() on an empty groups_ is undefined.
void TGroupHits::Add(int32_t number, std::string postName, std::string title, int32_t mark) {
  hits_.push_back({groups_.back().Number, number, std::move(postName), std::move(title), mark});
}

int TGroupHits::GroupsWithHits() const {
  std::set<int> groups;
  for (const TGroupHit& hit : hits_)
    groups.insert(hit.Group);
  return static_cast<int>(groups.size());
}

// The pointer goes into groups_, so it holds only until the next StartGroup or Clear; the same
// goes for what PathsOf returns.
const TGroupHits::TSearchedGroup* TGroupHits::Searched(int number) const {
  const auto at = std::find_if(groups_.begin(), groups_.end(),
                               [number](const TSearchedGroup& g) { return g.Number == number; });
  return at == groups_.end() ? nullptr : &*at;
}

std::string TGroupHits::GroupName(int number) const {
  const TSearchedGroup* group = Searched(number);
  return group == nullptr ? std::string() : group->Name;
}

// A group that was not searched counts as read-only, so an unknown number never allows a change.
bool TGroupHits::ReadOnly(int number) const {
  const TSearchedGroup* group = Searched(number);
  return group == nullptr || group->ReadOnly;
}

const TGroupPaths* TGroupHits::PathsOf(int number) const {
  const TSearchedGroup* group = Searched(number);
  return group == nullptr ? nullptr : &group->Paths;
}

namespace {

// A group as the search found it when it started: later changes of the catalogue (made while
// events are processed) do not move the search to another folder.
struct TGroupToSearch {
  int Number;
  std::string Name;
  TGroupPaths Paths;
  bool CharWise;
  bool ReadOnly;
};

std::vector<TGroupToSearch> GroupsToSearch(const TGroupCatalogue& catalogue) {
  std::vector<TGroupToSearch> groups;
  for (int number = 1; number <= catalogue.GroupCount(); ++number) {
    if (!SearchableGroup(catalogue, number))
      continue;
    const TUserCategory& group = catalogue.Group(number);
    TGroupPaths paths = catalogue.PathsOf(number);
    // Reads paths.Parked before paths is moved into the list below. The category is compared in
    // lower case, so "Share" counts too.
    const bool readOnly = !SearchesCharWise(catalogue, number) ||
                          LowerAscii(group.Category) == "share" || paths.Parked;
    groups.push_back(
        {number, group.Name, std::move(paths), SearchesCharWise(catalogue, number), readOnly});
  }
  return groups;
}

// Searches one group: `onHit` hears each hit (its row number, entry and mark) in list order.
// True when `hooks` stopped it.
bool SearchGroup(
    const TGroupToSearch& group, const TQuery& matcher, bool fullText, TGroupSearchIndex* index,
    int readerThreads, TScanHooks& hooks,
    const std::function<void(int32_t number, std::string_view entry, int32_t mark)>& onHit) {
  const TGroupPosts posts(group.Paths);
  const TScanCandidates candidates(posts.Entries(), matcher, group.CharWise, fullText, index);
  // Stays empty for a title search, and the scan then gets a null pointer instead of post texts.
  std::optional<TPostTexts> texts;
  if (fullText)
    texts.emplace(candidates, posts.PostGroup(), matcher, group.CharWise, readerThreads);
  // This hook refers to locals of this call, so it may be called only until SearchGroup returns;
  // the next group's call replaces it.
  hooks.AddHit = [&](int i, int32_t mark) {
    // Turns the list index into the row number, which counts down: of 10 entries, index 0 gets
    // number 10 and index 9 gets number 1.
    onHit(posts.Entries().Count() - i, posts.Entries().Get(i), mark);
    return true;
  };
  return ScanGroup(candidates, texts ? &*texts : nullptr, hooks).Stopped;
}

void Search(TKnowledgeBase& kb, const TSearchRequest& request, TGroupHits& hits,
            const TSearchPacing& pacing, TIndexChoice& choice) {
  TFrontEnd& frontEnd = kb.FrontEnd();
  TOperationRunner& operations = kb.Operations();
  frontEnd.SetStatus("Start search...");
  TStopwatch stopwatch;
  const TQuery matcher(request.Query);
  const std::vector<TGroupToSearch> groups = GroupsToSearch(kb.Catalogue);

  TScanHooks hooks;
  hooks.EventInterval = pacing.eventInterval;
  hooks.ProcessEvents = [&frontEnd] { frontEnd.ProcessPendingEvents(); };
  hooks.Stopping = [&operations] { return operations.Stopping(); };
  // The hits found so far show as the search goes on (TFrontEnd::TopicViewChanged).
  int shownHits = -1;  // the rows of an earlier search are shown until now
  // Tells the front end only when the count has changed. The first call always does, even with 0
  // hits, because shownHits starts at -1.
  const auto showHitsSoFar = [&] {
    if (hits.Count() != shownHits) {
      shownHits = hits.Count();
      frontEnd.TopicViewChanged();
    }
  };
  showHitsSoFar();
  for (size_t g = 0; g < groups.size() && !operations.Stopping(); ++g) {
    const TGroupToSearch& group = groups[g];
    hits.StartGroup(group.Number, group.Name, group.ReadOnly, group.Paths);
    hooks.Progress = [&](int i, int count) {
      showHitsSoFar();
      // Counts the groups already done: while the third of 4 is searched, g is 2 and the progress
      // is 2 of 4.
      operations.SetProgress(static_cast<int64_t>(g), static_cast<int64_t>(groups.size()));
      frontEnd.SetStatus(frontEnd.TrFormat("Searching %s (%d/%d) ...",
                                           {group.Name, std::to_string(i), std::to_string(count)}));
    };
    const bool stopped = SearchGroup(
        group, matcher, request.FullText(), choice.ForGroup(group.Number), pacing.readerThreads,
        hooks, [&hits](int32_t number, std::string_view entry, int32_t mark) {
          hits.Add(number, TopicPostName(entry), TopicTitle(entry), mark);
        });
    // Shows the hits that came after the group's last progress call, also when the scan was
    // stopped.
    showHitsSoFar();
    if (stopped)
      break;
  }
  // Also set after a stop, with the hits found until then. The division drops part seconds: 2999
  // ms shows as 2.
  frontEnd.SetStatus(
      frontEnd.TrFormat("Search finished!  %d posts in %d groups, time spent: %ds",
                        {std::to_string(hits.Count()), std::to_string(hits.GroupsWithHits()),
                         std::to_string(stopwatch.StopwatchMs() / 1000)}));
}

}  // namespace

bool SearchEveryGroup(TKnowledgeBase& kb, const TSearchRequest& request, TGroupHits& hits,
                      const TSearchPacing& pacing, TIndexUpkeep* upkeep) {
  // Asked before Clear, so that a refused search leaves the earlier hits in place.
  if (!kb.Operations().MayStart())
    return false;
  hits.Clear();
  TIndexChoice choice(kb, request, upkeep);
  const bool ran = kb.Operations().Run(TOperationKind::Search,
                                       [&] { Search(kb, request, hits, pacing, choice); });
  // Comes after the operation has ended, and is not reached when the search throws.
  choice.Finish();
  return ran;
}

}  // namespace brindle

namespace brindle {

// Returns either a full count or nullopt: when a later group fails or lacks a ready index, the
// hits counted so far are dropped. 0 therefore means that the other groups were searched and hold
// nothing.
std::optional<int> CountInOtherGroups(TKnowledgeBase& kb, const TSearchRequest& request,
                                      TIndexUpkeep* upkeep) {
  const TQuery matcher(request.Query);
  TSearchRequest asked = request;
  asked.Scope = TSearchScope::EveryGroup;
  // Replaces the caller's index policy in a copy; the request itself stays as it was.
  asked.Index = upkeep != nullptr ? TIndexPolicy::KeptUp : TIndexPolicy::AsItStands;
  TIndexChoice choice(kb, asked, upkeep);  // no Finish: the count starts no build
  TScanHooks quiet;
  quiet.ProcessEvents = [] {};
  quiet.Stopping = [] { return false; };
  quiet.Progress = [](int, int) {};
  int found = 0;
  try {
    for (const TGroupToSearch& group : GroupsToSearch(kb.Catalogue)) {
      // CurrentGroup is asked only when there is one; without a current group, every searchable
      // group is counted.
      if (kb.Catalogue.HasCurrentGroup() && group.Number == kb.Catalogue.CurrentGroup())
        continue;
      TGroupSearchIndex* index = choice.ForGroup(group.Number);
      // Without an index the posts of every group would be read: not cheap.
      if (request.FullText() && (index == nullptr || !index->Ready()))
        return std::nullopt;
      // The stop result can be ignored, as the quiet hooks never ask for a stop. With 0 reader
      // threads and an empty event hook, the count neither reports nor lets events in.
      SearchGroup(group, matcher, request.FullText(), index, 0, quiet,
                  [&found](int32_t, std::string_view, int32_t) { ++found; });
    }
  } catch (const std::exception&) {
    return std::nullopt;  // a library that cannot be read: the count is left out
  }
  return found;
}

}  // namespace brindle
