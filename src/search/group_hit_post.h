// Opening a hit of a search of every group in the post window, by its own group's rules
// (whichever group is current): a post of a parked group is copied out of its library into
// TempEdit.txt and viewed, a post of a "Sys" or sharing group is viewed, any other can be
// edited in place.
#pragma once

#include <cstddef>
#include <string>

#include "catalogue/post_operations.h"
#include "search/every_group_search.h"

namespace brindle {

class TKnowledgeBase;

// The post of `hit` to show: `edit` asks to edit it, which a read-only group's hit refuses by
// giving it to view. Throws the library's errors for a parked group, EFileError when
// TempEdit.txt cannot be written.
TPostToOpen GroupHitToOpen(TKnowledgeBase& kb, const TGroupHits& hits, const TGroupHit& hit,
                           bool edit);

// The bytes of the post of `hit` (at most `maxBytes` of its first when > 0); a missing post
// reads as empty. Throws the library's errors for a parked group.
std::string ReadGroupHitText(const TGroupHits& hits, const TGroupHit& hit, size_t maxBytes = 0);

}  // namespace brindle
