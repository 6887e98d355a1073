// Where the search index of a group of the catalogue reads its posts (TIndexSource).
#pragma once

#include "catalogue/group_catalogue.h"
#include "index/search_index.h"

namespace brindle {

// The current group's source. REQUIRES: a group is current.
TIndexSource IndexSourceOf(const TGroupCatalogue& catalogue);
// Group `number`'s source. REQUIRES: 1 <= number <= GroupCount().
TIndexSource IndexSourceOf(const TGroupCatalogue& catalogue, int number);

}  // namespace brindle
