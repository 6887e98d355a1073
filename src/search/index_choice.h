// Which search index a full-text search may ask for each group it searches, decided once per
// search from the request's TIndexPolicy:
//   - ReadEveryPost, and any search of titles only: none;
//   - AsItStands: each group's index as it is (a stale one is refreshed by its stamps in
//     passing, a missing or half-built one gives no candidates);
//   - BuildMissing: before the search, every searched group without a complete index gets
//     one on the calling thread (TIndexBuildCaller::Search); a group whose build failed or
//     found another builder reads every post;
//   - KeptUp: the desktop's upkeep decides: for the current group BeforeFullTextSearch, for the
//     others IndexForSearch (their kept indexes, fresh by the folder watch); afterwards it
//     starts the builds the searched groups need (AfterFullTextSearch).
// Create it before the search operation starts (a build is an operation of its own) and call
// Finish after it has ended.
#pragma once

#include <map>
#include <memory>

#include "search/search_request.h"

namespace brindle {

class TGroupSearchIndex;
class TIndexUpkeep;
class TKnowledgeBase;

class TIndexChoice {
 public:
  // `upkeep` may be null (KeptUp is then AsItStands); it must outlive this object.
  TIndexChoice(TKnowledgeBase& kb, const TSearchRequest& request, TIndexUpkeep* upkeep);
  ~TIndexChoice();
  TIndexChoice(const TIndexChoice&) = delete;
  TIndexChoice& operator=(const TIndexChoice&) = delete;

  // The index to ask for the current group; nullptr: read every post.
  TGroupSearchIndex* ForCurrentGroup();
  // The same for group `number` of the catalogue, current or not; valid while this lives.
  TGroupSearchIndex* ForGroup(int number);
  // The search has ended: the upkeep's follow-up work.
  void Finish();

 private:
  // Builds the missing index of `index`'s group; false when it stays unusable.
  bool BuildIfMissing(TGroupSearchIndex& index);

  TKnowledgeBase& kb_;
  TIndexPolicy policy_;
  TSearchScope scope_;
  TIndexUpkeep* upkeep_;
  bool currentUsable_ = true;
  // The indexes of groups other than the current one, by number; null when unusable.
  std::map<int, std::unique_ptr<TGroupSearchIndex>> others_;
};

}  // namespace brindle
