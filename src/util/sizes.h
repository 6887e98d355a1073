// The lists of this program count and index with int (TStrList, the group table, the rows of
// a view); the standard containers with size_t. ToSize crosses between the two.
#pragma once

#include <cstddef>

namespace brindle {

// `n`, an index or count that is never negative, as a standard container's size_t.
constexpr size_t ToSize(int n) {
  return static_cast<size_t>(n);
}

}  // namespace brindle
