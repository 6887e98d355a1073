/*
 * Looks a hit's group up among the search's own hits; a group they hold no paths for gets an empty
 * folder.
 */
#include "app/hit_group.h"

#include "catalogue/group_catalogue.h"

namespace brindle::app {

TShownGroup ShownGroupOfHit(const TGroupCatalogue& catalogue, const TGroupHits& hits,
                            const TGroupHit& hit) {
  const TGroupPaths* paths = hits.PathsOf(hit.Group);
  return ShownGroupOf(catalogue, hit.Group, paths != nullptr ? paths->Folder : std::string());
}

}  // namespace brindle::app
