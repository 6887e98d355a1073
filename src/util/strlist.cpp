#include "util/strlist.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <iterator>

#include "util/atomic_file.h"
#include "util/files.h"
#include "util/strtools.h"

namespace brindle {

namespace {

struct TBisection {
  int index;  // the match found, else the place where the key would go
  bool found;
};

// Bisection over `count` sorted items; `compareAt(i)` tells how item i stands to the key
// (below 0: before it; 0: a match; above 0: after it).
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

// Slots added or removed at once for a list of the given capacity.
int CapacityStep(int capacity) {
  if (capacity > 64)
    return capacity / 4;
  return capacity > 8 ? 16 : 4;
}

// The whole of a regular file, or nothing when it is missing or cannot be read.
std::string ReadWholeFile(const std::string& fileName) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return {};
  std::string data;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    // Read straight into the string, sized by the file (one byte more to see its end).
    size_t size = 0;
    data.resize(static_cast<size_t>(info.st_size) + 1);
    for (;;) {
      if (size == data.size())
        data.resize(2 * size);
      const ssize_t got = ::read(fd, data.data() + size, data.size() - size);
      if (got < 0 && errno == EINTR)
        continue;
      if (got < 0)
        size = 0;
      if (got <= 0)
        break;
      size += static_cast<size_t>(got);
    }
    data.resize(size);
  }
  ::close(fd);
  return data;
}

// Text-file lines: LF ends a line, other CRs are dropped, byte 26 ends the file, and the last
// line needs no line break. `take` gets a view that lasts until it returns.
template <typename Take>
void ForEachFileLine(std::string_view data, Take take) {
  data = data.substr(0, data.find('\x1a'));
  std::string withoutCr;
  while (!data.empty()) {
    const size_t end = std::min(data.find('\n'), data.size());
    std::string_view line = data.substr(0, end);
    if (line.ends_with('\r'))
      line.remove_suffix(1);  // a CR LF line end, copied only when more CRs follow
    if (line.find('\r') == std::string_view::npos) {
      take(line);
    } else {
      withoutCr.clear();
      std::copy_if(line.begin(), line.end(), std::back_inserter(withoutCr),
                   [](char c) { return c != '\r'; });
      take(std::string_view(withoutCr));
    }
    data.remove_prefix(std::min(end + 1, data.size()));
  }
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
  std::swap(items_[static_cast<size_t>(i)], items_[static_cast<size_t>(j)]);
}

int TStrList::Compare(std::string_view s1, std::string_view s2) const {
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
  if (NoDuplicates && Find(s, found))
    return found;
  const int position = FindInsertPos(s);
  Insert(position, std::move(s));
  return position;
}

int TStrList::AddObject(std::string s, std::unique_ptr<TStrObject> obj) {
  const int index = Add(std::move(s));
  PutObject(index, std::move(obj));
  return index;
}

void TStrList::Insert(int index, std::string s) {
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
  std::deque<TStrItem>().swap(items_);
  capacity_ = 0;
}

void TStrList::Grow() {
  capacity_ += CapacityStep(capacity_);
}

void TStrList::ShrinkAfterDelete() {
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
  const auto candidate = [&](int i) {
    return std::string_view(items_[static_cast<size_t>(i)].Str).substr(0, s.size());
  };
  if (!Sorted) {
    for (int i = 0; i < Count(); ++i) {
      if (Compare(candidate(i), s) == 0) {
        index = i;
        return true;
      }
    }
    return false;
  }
  const TBisection at = Bisect(Count(), [&](int i) { return Directed(Compare(candidate(i), s)); });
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
  int lo = 0;
  int hi = Count() - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    if (Directed(Compare(items_[static_cast<size_t>(mid)].Str, s)) < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return lo;
}

template <typename CompareAt>
void TStrList::QuickSort(int left, int right, CompareAt compareAt) {
  int i = left;
  do {
    i = left;
    int j = right;
    int p = (left + right) / 2;
    do {
      // The bounds only matter for a comparison that is not a consistent order.
      while (i < right && Directed(compareAt(i, p)) < 0)
        ++i;
      while (j > left && Directed(compareAt(j, p)) > 0)
        --j;
      if (i <= j) {
        Exchange(i, j);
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
      QuickSort(left, j, compareAt);
    left = i;
  } while (i < right);
}

bool TStrList::StrictlyInOrder() const {
  for (size_t i = 1; i < items_.size(); ++i) {
    if (Directed(Compare(items_[i - 1].Str, items_[i].Str)) >= 0)
      return false;
  }
  return true;
}

void TStrList::Sort() {
  // QuickSort leaves a list that is strictly in order as it is; checking that costs one pass.
  if (Count() > 0 && !StrictlyInOrder()) {
    QuickSort(0, Count() - 1, [this](int x, int p) {
      return Compare(items_[static_cast<size_t>(x)].Str, items_[static_cast<size_t>(p)].Str);
    });
  }
  Sorted = true;
}

void TStrList::CustomSort(TIndexCompare compare, void* context) {
  IndexCompare = std::move(compare);
  IndexCompareContext = context;
  if (Count() > 0) {
    QuickSort(0, Count() - 1,
              [this](int x, int p) { return IndexCompare(IndexCompareContext, x, p); });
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
    if (at < text.size() && text[at] == '\r')
      ++at;
    if (at < text.size() && text[at] == '\n')
      ++at;
  }
}

void TStrList::LoadFromFile(const std::string& fileName) {
  const std::string data = ReadWholeFile(fileName);
  ForEachFileLine(data, [this](std::string_view line) {
    const std::string_view trimmed = TrimView(line);
    if (!trimmed.empty() && trimmed[0] != ';')
      Add(std::string(trimmed));
  });
}

void TStrList::LoadRawFromFile(const std::string& fileName, bool skipBlank) {
  const std::string data = ReadWholeFile(fileName);
  ForEachFileLine(data, [this, skipBlank](std::string_view line) {
    if (!skipBlank || !TrimView(line).empty())
      Add(std::string(line));
  });
}

void TStrList::SaveToFile(const std::string& fileName) const {
  // An item holding a line break or byte 26 would become several lines or end the file.
  std::string text;
  for (const TStrItem& item : items_) {
    text += ListLine(item.Str);
    text += "\r\n";
  }
  if (!ReplaceFileContents(fileName, text)) {
    throw EFileError("TStrList: Can not write file!", fileName);
  }
}

int TStrBasic::AddValue(std::string s, int value) {
  return AddObject(std::move(s), std::make_unique<TStrBasicRecord>(value));
}

TStrBasicRecord& TStrBasic::Record(int index) const {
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
        return CompareStrings(list.Get(i), list.Get(j), list.CaseSensitive);
      },
      this);
}

}  // namespace brindle
