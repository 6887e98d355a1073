#include "search/topic_search.h"

#include <cstdint>

#include "catalogue/knowledge_base.h"
#include "catalogue/topic_entry.h"
#include "index/query.h"
#include "search/group_scan.h"
#include "search/index_choice.h"
#include "util/strtools.h"
#include "util/timing.h"

namespace brindle {

std::string SearchedPostName(std::string_view name) {
  return ExpandOldPostName(Trim(name));
}

namespace {

void Search(TKnowledgeBase& kb, const TSearchRequest& request, const TSearchPacing& pacing,
            TGroupSearchIndex* index) {
  TTopicList& topics = kb.TopicList;
  TFrontEnd& frontEnd = kb.FrontEnd();
  const TOperationRunner& operations = kb.Operations();
  topics.StartFilteredView();
  frontEnd.SetStatus("Start search...");

  const TTopicEntries& entries = topics.Entries();
  TStopwatch stopwatch;
  const bool charWise = !kb.Catalogue.IsSysGroup();
  const bool fullText = request.FullText();
  const TQuery matcher(request.Query);
  const TScanCandidates candidates(entries, matcher, charWise, fullText, index);
  std::optional<TPostTexts> texts;
  if (fullText)
    texts.emplace(candidates, kb.CurrentPostGroup(), matcher, charWise, pacing.readerThreads);

  TScanHooks hooks;
  hooks.EventInterval = pacing.eventInterval;
  // Where the post of snapshot entry i stands in the list now (it may have changed while
  // events were processed); a post gone meanwhile is no hit.
  hooks.AddHit = [&](int i, int32_t mark) {
    const std::string& name = candidates.NameOf(i);
    const int now = i < entries.Count() && SamePostName(TopicPostNameView(entries.Get(i)), name)
                        ? i
                        : topics.FindPostName(name);
    if (now < 0)
      return false;
    topics.AddHit(now, mark);
    return true;
  };
  hooks.Progress = [&](int i, int count) {
    topics.ShowHitsSoFar();
    kb.Operations().SetProgress(i, count);
    frontEnd.SetStatus("Searching (" + std::to_string(i) + "/" + std::to_string(count) + ") ...");
  };
  hooks.ProcessEvents = [&frontEnd] { frontEnd.ProcessPendingEvents(); };
  // A list shown whole again (a post added while events were processed) ends the search as
  // "All" does.
  hooks.Stopping = [&operations, &topics] { return operations.Stopping() || !topics.Filtered(); };
  const TScanCounts counts = ScanGroup(candidates, texts ? &*texts : nullptr, hooks);
  texts.reset();

  std::string message =
      "Search finished!  " + std::to_string(counts.EntryHits) + " results in topics";
  if (fullText)
    message += ",  " + std::to_string(counts.TextHits) + " results in files.";
  message += ", time spent: " + std::to_string(stopwatch.StopwatchMs() / 1000) + "s";
  frontEnd.SetStatus(message);
  // A search ended by "All" (or a group change) shows the whole list: the runner settles the
  // view.
}

}  // namespace

bool SearchTopics(TKnowledgeBase& kb, const TSearchRequest& request, const TSearchPacing& pacing,
                  TIndexUpkeep* upkeep) {
  if (!kb.Operations().MayStart())
    return false;
  TIndexChoice choice(kb, request, upkeep);
  const bool ran = kb.Operations().Run(
      TOperationKind::Search, [&] { Search(kb, request, pacing, choice.ForCurrentGroup()); });
  choice.Finish();
  return ran;
}

}  // namespace brindle
