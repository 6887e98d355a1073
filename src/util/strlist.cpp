/*
 * Keeps a list of strings, each of which may own an object, in insertion or sorted order. The
 * Sorted flag steers it: while set, Find bisects and Add inserts at the place FindInsertPos gives;
 * while clear, searches run from the front and Add appends. Sort and CustomSort set the flag, Put
 * clears it. Searches and Sort take their idea of equality from Compare, so the case and key
 * settings act on them alike. The loaders feed their lines through Add and so follow the same
 * flags.
 */
#include "util/strlist.h"

#include "util/file_lines.h"
#include "util/list_order.h"
#include "util/strtools.h"

namespace brindle {

namespace {

// Slots added or removed at once for a list of the given capacity.
int CapacityStep(int capacity) {
  // Starting from 0, repeated growth gives 4, 8, 12, 28, 44, 60, 76, 95: small fixed steps first,
  // then a quarter of the capacity.
  if (capacity > 64)
    return capacity / 4;
  return capacity > 8 ? 16 : 4;
}

}  // namespace

EStrListError::EStrListError(int index)
    : std::out_of_range("StrList index out of bounds (" + std::to_string(index) + ")") {}

void TStrList::CheckIndex(int index) const {
  if (index < 0 || index >= Count())
    throw EStrListError(index);
}

const std::string& TStrList::Get(int index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)].Str;
}

void TStrList::Put(int index, std::string s) {
  CheckIndex(index);
  items_[static_cast<size_t>(index)].Str = std::move(s);
  // The new text may not belong at this place, and bisection over a list out of order would miss
  // items.
  Sorted = false;
}

void TStrList::PutObject(int index, std::unique_ptr<TStrObject> obj) {
  CheckIndex(index);
  items_[static_cast<size_t>(index)].Obj = std::move(obj);
}

TStrObject* TStrList::GetObject(int index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)].Obj.get();
}

void TStrList::Exchange(int i, int j) {
  // Text and object move together, so an object stays with its string through a sort. The
  // positions are not checked here.
  std::swap(items_[static_cast<size_t>(i)], items_[static_cast<size_t>(j)]);
}

int TStrList::Compare(std::string_view s1, std::string_view s2) const {
  // Only the part before the separator counts, without surrounding blanks: with '=' as separator,
  // "b = 1" matches "b=2". A string without the separator is compared whole, since find then gives
  // npos.
  if (KeyCompare) {
    s1 = TrimView(s1.substr(0, s1.find(KeySeparator)));
    s2 = TrimView(s2.substr(0, s2.find(KeySeparator)));
  }
  return CompareStrings(s1, s2, CaseSensitive);
}

void TStrList::FreeItem(int index) {
  CheckIndex(index);
  TStrItem& item = items_[static_cast<size_t>(index)];
  item.Obj.reset();
  item.Str.clear();
}

int TStrList::Add(std::string s) {
  int found = -1;
  // A duplicate is not stored; the caller gets the position of the item already there.
  if (NoDuplicates && Find(s, found))
    return found;
  const int position = FindInsertPos(s);
  Insert(position, std::move(s));
  return position;
}

int TStrList::AddObject(std::string s, std::unique_ptr<TStrObject> obj) {
  const int index = Add(std::move(s));
  // When Add returned an existing duplicate, this replaces that item's object and destroys the old
  // one.
  PutObject(index, std::move(obj));
  return index;
}

void TStrList::Insert(int index, std::string s) {
  // A negative index means the front, while one equal to Count() appends. Sorted is left as it is,
  // so order on a sorted list rests on the index the caller passes.
  if (index < 0)
    index = 0;
  if (index > Count())
    throw EStrListError(index);
  if (Count() == capacity_)
    Grow();
  items_.insert(items_.begin() + index, TStrItem{std::move(s), nullptr});
}

void TStrList::Delete(int index) {
  CheckIndex(index);
  FreeItem(index);
  items_.erase(items_.begin() + index);
  ShrinkAfterDelete();
}

void TStrList::Clear() {
  for (int i = Count() - 1; i >= 0; --i) {
    if (items_[static_cast<size_t>(i)].Obj)
      FreeItem(i);
  }
  // Swapping with an empty deque gives the storage back, which clear() need not do.
  std::deque<TStrItem>().swap(items_);
  capacity_ = 0;
}

void TStrList::Grow() {
  capacity_ += CapacityStep(capacity_);
}

void TStrList::ShrinkAfterDelete() {
  // The gap before shrinking keeps alternating adds and deletes from changing the capacity each
  // time. At capacity 95 the step is 23, so it drops to 49 once 48 items are left.
  if (capacity_ - 16 <= Count())
    return;
  const int step = CapacityStep(capacity_);
  if (capacity_ - 2 * step > Count() && capacity_ > 16)
    capacity_ -= 2 * step;
}

bool TStrList::Find(std::string_view s, int& index) const {
  index = -1;
  if (Count() == 0)
    return false;
  if (!Sorted) {
    index = IndexOf(s);
    return index >= 0;
  }
  const TBisection at = Bisect(
      Count(), [&](int i) { return Directed(Compare(items_[static_cast<size_t>(i)].Str, s)); });
  // On a miss index stays -1; the place where the key would go is not passed on. Among equal items
  // the match is whichever bisection meets first, not necessarily the first in the list.
  if (at.found)
    index = at.index;
  return at.found;
}

bool TStrList::Contains(std::string_view s) const {
  int ignored = -1;
  return Find(s, ignored);
}

int TStrList::IndexOf(std::string_view s) const {
  for (int i = 0; i < Count(); ++i) {
    if (Compare(items_[static_cast<size_t>(i)].Str, s) == 0)
      return i;
  }
  return -1;
}

bool TStrList::FindPrefix(std::string_view s, int& index) const {
  index = -1;
  if (s.empty() || Count() == 0)
    return false;
  // Cutting each item to the key's length in bytes turns the prefix test into plain equality: for
  // the key "ab", "abc" is compared as "ab".
  const auto candidate = [&](int i) {
    return std::string_view(items_[static_cast<size_t>(i)].Str).substr(0, s.size());
  };
  const TBisection at =
      FindInList(Count(), Sorted, [&](int i) { return Directed(Compare(candidate(i), s)); });
  // Unlike Find, a miss on a sorted list leaves the insertion place here, so callers must go by
  // the return value and not by the sign of index.
  index = at.index;
  return at.found;
}

bool TStrList::ContainsPrefix(std::string_view s) const {
  int ignored = -1;
  return FindPrefix(s, ignored);
}

int TStrList::FindInsertPos(std::string_view s) const {
  if (!Sorted)
    return Count();
  // A new item goes in front of its equals: adding "b" to "a", "b", "b" gives position 1.
  return LowerBound(
      Count(), [&](int i) { return Directed(Compare(items_[static_cast<size_t>(i)].Str, s)) < 0; });
}

bool TStrList::StrictlyInOrder() const {
  for (size_t i = 1; i < items_.size(); ++i) {
    // Equal neighbours also count as out of order, because the quicksort may rearrange them and
    // the pass must then not be skipped.
    if (Directed(Compare(items_[i - 1].Str, items_[i].Str)) >= 0)
      return false;
  }
  return true;
}

void TStrList::Sort() {
  // QuickSort leaves a list that is strictly in order as it is; checking that costs one pass.
  if (Count() > 0 && !StrictlyInOrder()) {
    QuickSortRange(
        0, Count() - 1,
        [this](int x, int p) {
          return Directed(
              Compare(items_[static_cast<size_t>(x)].Str, items_[static_cast<size_t>(p)].Str));
        },
        [this](int i, int j) { Exchange(i, j); });
  }
  Sorted = true;
}

void TStrList::CustomSort(TIndexCompare compare, void* context) {
  IndexCompare = std::move(compare);
  IndexCompareContext = context;
  if (Count() > 0) {
    QuickSortRange(
        0, Count() - 1,
        [this](int x, int p) { return Directed(IndexCompare(IndexCompareContext, x, p)); },
        [this](int i, int j) { Exchange(i, j); });
  }
  Sorted = true;
}

void TStrList::SetKeyCompare(bool on, char separator) {
  KeySeparator = separator;
  KeyCompare = on;
}

std::string TStrList::GetText() const {
  size_t size = 0;
  for (const TStrItem& item : items_)
    size += item.Str.size() + 2;
  std::string text;
  text.reserve(size);
  for (const TStrItem& item : items_) {
    text += item.Str;
    text += "\r\n";
  }
  return text;
}

void TStrList::SetText(std::string_view text, bool skipComments) {
  Clear();
  const bool noDuplicates = NoDuplicates;
  const bool sorted = Sorted;
  // With both flags off, Add appends every line in the order of the text and keeps repeats. The
  // flags come back afterwards without a sort or a duplicate check.
  NoDuplicates = false;
  Sorted = false;
  AddText(text, skipComments);
  NoDuplicates = noDuplicates;
  Sorted = sorted;
}

void TStrList::AddText(std::string_view text, bool skipComments) {
  size_t at = 0;
  while (at < text.size()) {
    const size_t start = at;
    while (at < text.size() && text[at] != '\r' && text[at] != '\n')
      ++at;
    const std::string_view line = text.substr(start, at - start);
    if (!line.empty() && !(skipComments && line[0] == ';'))
      Add(std::string(line));
    // CR LF, a lone CR and a lone LF each end one line, because each half is skipped only if
    // present.
    if (at < text.size() && text[at] == '\r')
      ++at;
    if (at < text.size() && text[at] == '\n')
      ++at;
  }
}

void TStrList::LoadFromFile(const std::string& fileName) {
  const TFileBytes data = TFileBytes::Read(fileName);
  ForEachFileLine(data.View(), [this](std::string_view line, bool) {
    // The line is stored trimmed, and ";" marks a comment even after leading blanks; AddText looks
    // only at the very first character. The list is not cleared first.
    const std::string_view trimmed = TrimView(line);
    if (!trimmed.empty() && trimmed[0] != ';')
      Add(std::string(trimmed));
  });
}

void TStrList::LoadRawFromFile(const std::string& fileName, bool skipBlank) {
  const TFileBytes data = TFileBytes::Read(fileName);
  ForEachFileLine(data.View(), [this, skipBlank](std::string_view line, bool) {
    if (!skipBlank || !TrimView(line).empty())
      Add(std::string(line));
  });
}

void TStrList::SaveToFile(const std::string& fileName) const {
  std::string text;
  for (const TStrItem& item : items_)
    AppendListFileLine(text, item.Str);
  ReplaceListFile(fileName, text);
}

int TStrBasic::AddValue(std::string s, int value) {
  return AddObject(std::move(s), std::make_unique<TStrBasicRecord>(value));
}

TStrBasicRecord& TStrBasic::Record(int index) const {
  // The cast gives null both for an item without an object and for one whose object is of another
  // type. A bad index throws earlier, in GetObject.
  auto* record = dynamic_cast<TStrBasicRecord*>(GetObject(index));
  if (record == nullptr) {
    throw std::logic_error("TStrBasic: item " + std::to_string(index) + " carries no value");
  }
  return *record;
}

int TStrBasic::GetValue(int index) const {
  return Record(index).Value;
}

void TStrBasic::IncValue(int index, int delta) {
  Record(index).Value += delta;
}

void TStrBasic::SortByValue() {
  CustomSort(
      [](void* context, int i, int j) {
        const auto& list = *static_cast<const TStrBasic*>(context);
        const int a = list.GetValue(i);
        const int b = list.GetValue(j);
        if (a != b)
          return a < b ? -1 : 1;
        // Equal values fall back to the whole text, past Compare and its key setting, so the order
        // of ties depends on the quicksort only for texts that match too.
        return CompareStrings(list.Get(i), list.Get(j), list.CaseSensitive);
      },
      this);
}

}  // namespace brindle
