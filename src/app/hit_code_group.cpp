/*
 * Turns a search hit into the arguments of CodeGroupOf and CodeChoiceOf; the second function
 * builds on the first and adds the post's name.
 */
#include "app/hit_code_group.h"

#include "catalogue/group_catalogue.h"
#include "search/topic_search.h"

namespace brindle::app {

TCodeGroup CodeGroupOfHit(const TGroupCatalogue& catalogue, const TGroupHits& hits,
                          const TGroupHit& hit) {
  // A group without paths among the hits gets an empty folder.
  const TGroupPaths* paths = hits.PathsOf(hit.Group);
  return CodeGroupOf(catalogue, hit.Group, paths != nullptr ? paths->Folder : std::string());
}

TCodeChoice CodeChoiceOfHit(const TGroupCatalogue& catalogue, const TGroupHits& hits,
                            const TGroupHit& hit) {
  return CodeChoiceOf(CodeGroupOfHit(catalogue, hits, hit), SearchedPostName(hit.PostName));
}

}  // namespace brindle::app
