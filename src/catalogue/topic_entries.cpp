#include "catalogue/topic_entries.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "index/folded_find.h"
#include "util/list_order.h"
#include "util/strlist.h"
#include "util/strtools.h"

namespace brindle {
namespace {

// The list's direction: greatest first.
int Directed(int c) {
  return -c;
}

}  // namespace

void TTopicEntries::CheckIndex(int index) const {
  if (index < 0 || index >= Count())
    throw EStrListError(index);
}

std::string_view TTopicEntries::Get(int index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)];
}

std::string_view TTopicEntries::Keep(std::string_view entry) {
  return kept_.emplace_back(entry);
}

void TTopicEntries::Put(int index, std::string_view entry) {
  CheckIndex(index);
  items_[static_cast<size_t>(index)] = Keep(entry);
  Sorted = false;
}

int TTopicEntries::Add(std::string_view entry) {
  const std::string_view kept = Keep(entry);
  if (!Sorted) {
    items_.push_back(kept);
    return Count() - 1;
  }
  const int position = LowerBound(
      Count(), [&](int i) { return Directed(Compare(items_[static_cast<size_t>(i)], kept)) < 0; });
  items_.insert(items_.begin() + position, kept);
  return position;
}

void TTopicEntries::Delete(int index) {
  CheckIndex(index);
  items_.erase(items_.begin() + index);
}

void TTopicEntries::Clear() {
  std::deque<std::string_view>().swap(items_);
  std::deque<std::string>().swap(kept_);
  file_ = TFileBytes();
}

int TTopicEntries::Compare(std::string_view a, std::string_view b) {
  return CompareStrings(a, b, false);
}

bool TTopicEntries::FindPrefix(std::string_view s, int& index) const {
  index = -1;
  if (s.empty() || Count() == 0)
    return false;
  const auto candidate = [&](int i) { return items_[static_cast<size_t>(i)].substr(0, s.size()); };
  const TBisection at =
      FindInList(Count(), Sorted, [&](int i) { return Directed(Compare(candidate(i), s)); });
  index = at.index;
  return at.found;
}

bool TTopicEntries::ContainsPrefix(std::string_view s) const {
  int ignored = -1;
  return FindPrefix(s, ignored);
}

bool TTopicEntries::StrictlyInOrder() const {
  return std::adjacent_find(items_.begin(), items_.end(),
                            [](std::string_view a, std::string_view b) {
                              return Directed(Compare(a, b)) >= 0;
                            }) == items_.end();
}

bool TTopicEntries::InFileOrder() const {
  const std::string_view bytes = file_.View();
  const auto start = reinterpret_cast<uintptr_t>(bytes.data());
  const uintptr_t end = start + bytes.size();
  uintptr_t previousEnd = start;
  for (const std::string_view item : items_) {
    const auto at = reinterpret_cast<uintptr_t>(item.data());
    if (at < previousEnd || at + item.size() > end)
      return false;
    previousEnd = at + item.size();
  }
  return true;
}

std::vector<uint8_t> TTopicEntries::EntriesHolding(std::string_view lowered) const {
  std::vector<uint8_t> holding(items_.size(), lowered.empty() ? 1 : 0);
  if (lowered.empty())
    return holding;
  if (!InFileOrder()) {
    for (size_t i = 0; i < items_.size(); ++i)
      holding[i] = FindFolded(items_[i], lowered) != std::string_view::npos;
    return holding;
  }
  // Each occurrence in the bytes belongs to the last entry that starts at or before it, when
  // it ends inside that entry (else it lies in a line end, a comment or a trimmed blank).
  const std::string_view bytes = file_.View();
  const auto offset = [&bytes](std::string_view item) {
    return static_cast<size_t>(item.data() - bytes.data());
  };
  size_t from = 0;
  for (;;) {
    const size_t at = FindFolded(bytes, lowered, from);
    if (at == std::string_view::npos)
      break;
    const auto after = std::upper_bound(
        items_.begin(), items_.end(), at,
        [&](size_t position, std::string_view item) { return position < offset(item); });
    from = at + 1;
    if (after == items_.begin())
      continue;
    const std::string_view item = *(after - 1);
    if (at + lowered.size() <= offset(item) + item.size()) {
      holding[static_cast<size_t>(after - 1 - items_.begin())] = 1;
      from = offset(item) + item.size();
    }
  }
  return holding;
}

bool TTopicEntries::SortMostlyInOrder() {
  const auto before = [](std::string_view a, std::string_view b) {
    return Directed(Compare(a, b)) < 0;
  };
  std::vector<std::string_view> kept;
  std::vector<std::string_view> displaced;
  kept.reserve(items_.size());
  // At most this share of the entries out of place: beyond it the quicksort is as quick.
  const size_t mostDisplaced = items_.size() / 8;
  for (const std::string_view item : items_) {
    if (kept.empty() || !before(item, kept.back())) {
      kept.push_back(item);
    } else if (kept.size() >= 2 && !before(item, kept[kept.size() - 2])) {
      // In order with the one before the last: the last is the one out of place.
      displaced.push_back(kept.back());
      kept.back() = item;
    } else {
      displaced.push_back(item);
    }
    if (displaced.size() > mostDisplaced)
      return false;
  }
  std::sort(displaced.begin(), displaced.end(), before);
  std::deque<std::string_view> merged;
  std::merge(kept.begin(), kept.end(), displaced.begin(), displaced.end(),
             std::back_inserter(merged), before);
  const auto equal = [](std::string_view a, std::string_view b) { return Compare(a, b) == 0; };
  if (std::adjacent_find(merged.begin(), merged.end(), equal) != merged.end())
    return false;
  items_ = std::move(merged);
  return true;
}

void TTopicEntries::Sort() {
  if (Count() > 0 && !StrictlyInOrder() && !SortMostlyInOrder()) {
    QuickSortRange(
        0, Count() - 1,
        [this](int x, int p) {
          return Directed(Compare(items_[static_cast<size_t>(x)], items_[static_cast<size_t>(p)]));
        },
        [this](int i, int j) {
          std::swap(items_[static_cast<size_t>(i)], items_[static_cast<size_t>(j)]);
        });
  }
  Sorted = true;
}

void TTopicEntries::ReadFile(const std::string& fileName) {
  Clear();
  file_ = TFileBytes::Read(fileName);
  const auto take = [this](std::string_view line, bool inFile) {
    const std::string_view trimmed = TrimView(line);
    if (!trimmed.empty() && trimmed[0] != ';')
      items_.push_back(inFile ? trimmed : Keep(trimmed));
  };
  // An index file's CRs are those of its line ends: one vectorised pass finds its lines.
  if (!ForEachPlainFileLine(file_.View(), [&take](std::string_view line) { take(line, true); })) {
    items_.clear();
    ForEachFileLine(file_.View(), take);
  }
  if (Sorted) {
    // Each line at its sorted place, in front of the entries equal to it: a stable sort of
    // the lines in reverse file order gives that order in O(n log n).
    std::reverse(items_.begin(), items_.end());
    std::stable_sort(items_.begin(), items_.end(), [](std::string_view a, std::string_view b) {
      return Directed(Compare(a, b)) < 0;
    });
  }
}

std::string TTopicEntries::GetText() const {
  size_t size = 0;
  for (const std::string_view item : items_)
    size += item.size() + 2;
  std::string text;
  text.reserve(size);
  for (const std::string_view item : items_) {
    text += item;
    text += "\r\n";
  }
  return text;
}

void TTopicEntries::SaveToFile(const std::string& fileName) const {
  size_t size = 0;
  for (const std::string_view item : items_)
    size += item.size() + 2;
  std::string text;
  text.reserve(size);
  for (const std::string_view item : items_)
    AppendListFileLine(text, item);
  ReplaceListFile(fileName, text);
}

}  // namespace brindle
