// The group of a hit of a search of every group as its post's code language goes: the hit's
// own group, whichever group is current. The preview pane and the post window both take it.
#pragma once

#include "posttext/code_choice.h"
#include "search/every_group_search.h"

namespace brindle::app {

// `hit`'s group among `hits`: its folder as the search found it and its code language.
TCodeGroup CodeGroupOfHit(const TGroupCatalogue& catalogue, const TGroupHits& hits,
                          const TGroupHit& hit);

// The choices of the code language of `hit`'s post: its own "Colour as" and its group's.
TCodeChoice CodeChoiceOfHit(const TGroupCatalogue& catalogue, const TGroupHits& hits,
                            const TGroupHit& hit);

}  // namespace brindle::app
