/*
 * Settles the index policy once, in the constructor, and answers from that state for the rest of
 * the search. The constructor may lower the policy, ask the upkeep about the current group, or
 * build missing indexes. ForCurrentGroup and ForGroup then hand out an index or null, with others_
 * owning the index objects made here for groups that are not current.
 */
#include "search/index_choice.h"

#include "catalogue/group_posts.h"
#include "catalogue/index_source.h"
#include "catalogue/knowledge_base.h"
#include "index/search_index.h"
#include "search/index_build.h"
#include "search/index_upkeep.h"

namespace brindle {

TIndexChoice::TIndexChoice(TKnowledgeBase& kb, const TSearchRequest& request, TIndexUpkeep* upkeep)
    : kb_(kb),
      policy_(request.FullText() ? request.Index : TIndexPolicy::ReadEveryPost),
      scope_(request.Scope),
      upkeep_(upkeep) {
  // ForGroup and Finish test only the policy before they call through upkeep_, so KeptUp must not
  // survive a null pointer.
  if (policy_ == TIndexPolicy::KeptUp && upkeep_ == nullptr)
    policy_ = TIndexPolicy::AsItStands;
  if (policy_ == TIndexPolicy::ReadEveryPost || kb_.SearchIndexFolder.empty())
    return;
  if (policy_ == TIndexPolicy::KeptUp)
    currentUsable_ = upkeep_->BeforeFullTextSearch();
  if (policy_ != TIndexPolicy::BuildMissing)
    return;
  if (TGroupSearchIndex* current = kb_.SearchIndex())
    currentUsable_ = BuildIfMissing(*current);
  if (request.Scope != TSearchScope::EveryGroup)
    return;
  for (int number = 1; number <= kb_.Catalogue.GroupCount(); ++number) {
    if (!SearchableGroup(kb_.Catalogue, number))
      continue;
    TGroupSearchIndex* index = ForGroup(number);
    // The entry is emptied, not erased. If group 3 cannot be built, others_[3] stays present and
    // null, so try_emplace in ForGroup adds nothing and returns null again instead of making a new
    // index object.
    if (index != nullptr && index != kb_.SearchIndex() && !BuildIfMissing(*index))
      others_[number].reset();
  }
}

TIndexChoice::~TIndexChoice() = default;

bool TIndexChoice::BuildIfMissing(TGroupSearchIndex& index) {
  if (index.Ready())
    return true;
  const TIndexBuildResult built = BuildSearchIndex(kb_, index, TIndexBuildCaller::Search);
  return built != TIndexBuildResult::Failed && built != TIndexBuildResult::Busy;
}

TGroupSearchIndex* TIndexChoice::ForCurrentGroup() {
  if (policy_ == TIndexPolicy::ReadEveryPost || !currentUsable_)
    return nullptr;
  return kb_.SearchIndex();
}

TGroupSearchIndex* TIndexChoice::ForGroup(int number) {
  if (policy_ == TIndexPolicy::ReadEveryPost || kb_.SearchIndexFolder.empty())
    return nullptr;
  TIndexSource source = IndexSourceOf(kb_.Catalogue, number);
  // The current group goes through ForCurrentGroup so that currentUsable_ also holds when it is
  // asked for by number.
  if (const TGroupSearchIndex* current = kb_.SearchIndex();
      current != nullptr && current->Source() == source)
    return ForCurrentGroup();
  if (policy_ == TIndexPolicy::KeptUp)
    return upkeep_->IndexForSearch(source);
  auto [at, added] = others_.try_emplace(number);
  if (added) {
    at->second = std::make_unique<TGroupSearchIndex>(kb_.SearchIndexFolder, std::move(source));
    at->second->SetJournal(kb_.SearchIndexJournal);  // brindle-cli's Watchman, when it runs
  }
  return at->second.get();
}

void TIndexChoice::Finish() {
  if (policy_ == TIndexPolicy::KeptUp)
    upkeep_->AfterFullTextSearch(scope_);
}

}  // namespace brindle
