// The ordering algorithms of the sorted lists (TStrList, the topic entries): bisection, the
// insertion place, and the quicksort whose order of equal items the lists' files depend on.
// Each works on positions 0..count-1 through callbacks, so a list keeps its own storage.
#pragma once

namespace brindle {

struct TBisection {
  int index;  // the match found, else the place where the key would go
  bool found;
};

// Bisection over `count` sorted items; `compareAt(i)` tells how item i stands to the key
// (below 0: before it; 0: a match; above 0: after it). The match is the first one met.
template <class CompareAt>
TBisection Bisect(int count, CompareAt compareAt) {
  int lo = 0;
  int hi = count - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int c = compareAt(mid);
    if (c == 0)
      return {mid, true};
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return {lo, false};
}

// An item equal to the key by `compareAt(i)` (as for Bisect): on a list that is not
// sorted the first such item (index -1 when none), on a sorted one the match Bisect finds
// (index: the place where the key would go when none).
template <class CompareAt>
TBisection FindInList(int count, bool sorted, CompareAt compareAt) {
  if (sorted)
    return Bisect(count, compareAt);
  for (int i = 0; i < count; ++i) {
    if (compareAt(i) == 0)
      return {i, true};
  }
  return {-1, false};
}

// The first of `count` sorted items that `before(i)` does not put before the key: the place
// in front of the items equal to it.
template <class Before>
int LowerBound(int count, Before before) {
  int lo = 0;
  int hi = count - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    if (before(mid)) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return lo;
}

// Sorts items left..right: `compareAt(x, p)` compares item x with the pivot item p (already
// in the list's direction), `exchange(i, j)` swaps two items. Not stable: equal items end in
// the order this particular partitioning leaves them.
template <class CompareAt, class Exchange>
void QuickSortRange(int left, int right, CompareAt compareAt, Exchange exchange) {
  int i = left;
  do {
    i = left;
    int j = right;
    int p = (left + right) / 2;
    do {
      // The bounds only matter for a comparison that is not a consistent order.
      while (i < right && compareAt(i, p) < 0)
        ++i;
      while (j > left && compareAt(j, p) > 0)
        --j;
      if (i <= j) {
        exchange(i, j);
        if (p == i) {
          p = j;
        } else if (p == j) {
          p = i;
        }
        ++i;
        --j;
      }
    } while (i <= j);
    if (left < j)
      QuickSortRange(left, j, compareAt, exchange);
    left = i;
  } while (i < right);
}

}  // namespace brindle
