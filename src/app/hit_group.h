// The group of a hit of a search of every group: the hit's own group, whichever group is
// current. The preview pane and the post window both show a hit by it (its code language, its
// "Colour as" choice, its attachments).
#pragma once

#include "posttext/shown_group.h"
#include "search/every_group_search.h"

namespace brindle::app {

// `hit`'s group among `hits`: its folder as the search found it and its code language.
TShownGroup ShownGroupOfHit(const TGroupCatalogue& catalogue, const TGroupHits& hits,
                            const TGroupHit& hit);

}  // namespace brindle::app
