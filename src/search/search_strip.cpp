/*
 * Turns the strip's events into a search of this group, a search of every group or the whole list.
 * The operation runner holds the shared state: while it is busy a new search is dropped, and its
 * flags tell how a search ended. This group's hits stay in the topic list, those of every group in
 * groupHits_, and showsEveryGroup_ says which of the two applies.
 */
#include "search/search_strip.h"

#include "catalogue/group_posts.h"
#include "catalogue/knowledge_base.h"
#include "search/duplicate_check.h"
#include "search/index_upkeep.h"
#include "util/strtools.h"

namespace brindle {

TSearchStrip::TSearchStrip(TKnowledgeBase& kb, TSearchPacing pacing, TIndexUpkeep* upkeep)
    : kb_(kb), pacing_(pacing), upkeep_(upkeep) {}

bool TSearchStrip::Busy() const {
  return kb_.Operations().Busy();
}

void TSearchStrip::GoSearch(const TSearchRequest& request) {
  if (Busy())
    return;
  TSearchRequest trimmed = request;
  trimmed.Query = Trim(request.Query);
  if (trimmed.Query.empty()) {
    ListAll();
    return;
  }
  if (trimmed.Scope == TSearchScope::EveryGroup) {
    showsEveryGroup_ = true;
    // A ListAll() called from inside this search finds Busy() true and leaves groupHits_ alone, so
    // it is repeated below once the search has returned.
    SearchEveryGroup(kb_, trimmed, groupHits_, pacing_, upkeep_);
    // "All" (or a group change) during the search shows the group's whole list.
    if (kb_.Operations().Flags().ListAllRequested)
      ListAll();
    return;
  }
  showsEveryGroup_ = false;
  groupHits_.Clear();
  // Zero hits mean that nothing is here only if the search ran to its end, hence the tests for a
  // refused and a stopped one.
  if (SearchTopics(kb_, trimmed, pacing_, upkeep_) && kb_.TopicList.Hits().Count() == 0 &&
      !kb_.Operations().Stopping())
    SayNothingHere(trimmed);
}

void TSearchStrip::SayNothingHere(const TSearchRequest& request) {
  const TGroupCatalogue& catalogue = kb_.Catalogue;
  int others = 0;
  for (int number = 1; number <= catalogue.GroupCount(); ++number)
    others += SearchableGroup(catalogue, number) && number != catalogue.CurrentGroup();
  if (others == 0)
    return;
  TFrontEnd& frontEnd = kb_.FrontEnd();
  // Empty means not counted, which is not the same as a count of 0.
  const std::optional<int> elsewhere = CountInOtherGroups(kb_, request, upkeep_);
  if (!elsewhere) {
    frontEnd.SetStatus(frontEnd.TrFormat("Nothing here in %s. %s searches every group.",
                                         {catalogue.GroupName(), everyGroupHint_}));
  } else if (*elsewhere == 0) {
    frontEnd.SetStatus(
        frontEnd.TrFormat("Nothing here in %s, nor in any other group.", {catalogue.GroupName()}));
  } else {
    frontEnd.SetStatus(frontEnd.TrFormat(
        "Nothing here in %s; other groups hold %d posts for it (%s searches every group).",
        {catalogue.GroupName(), std::to_string(*elsewhere), everyGroupHint_}));
  }
}

bool TSearchStrip::TypingSearches(TSearchKind kind, TSearchScope scope) const {
  if (kind == TSearchKind::Titles)
    return true;
  return upkeep_ != nullptr && upkeep_->IndexesFresh(scope);
}

TTimerAction TSearchStrip::TextChanged(const TSearchRequest& request, bool autoLocate) {
  if (!autoLocate || !TypingSearches(request.Kind, request.Scope))
    return TTimerAction::Keep;
  if (request.Query.empty()) {
    ListAll();
    return TTimerAction::Stop;
  }
  kb_.Operations().RequestStop();
  // "tea" waits for the timer, "tea " is a finished word and searches now; a lone blank gets here
  // too, and GoSearch trims it and lists all.
  if (!EndsWithChar(request.Query, ' '))
    return TTimerAction::Restart;
  GoSearch(request);
  return TTimerAction::Stop;
}

void TSearchStrip::Stop() {
  kb_.Operations().Stop();
}

void TSearchStrip::ListAll() {
  kb_.Operations().RequestListAll();
  // A running search of every group still adds to its hits: they go once it has ended.
  if (!Busy()) {
    showsEveryGroup_ = false;
    groupHits_.Clear();
  }
  kb_.TopicList.RefreshTopicView(true);
}

void TSearchStrip::CheckDuplicates() {
  brindle::CheckDuplicates(kb_, kb_.Fingerprints, pacing_);
}

}  // namespace brindle
