/*
 * Keeps one group's topic entries in memory in step with an index file, and serves them as view
 * rows and as the source of new post names. A load fills Entries, converts number-only names and
 * sorts descending; the view's row count then follows Entries, or HitList while FilteredView is
 * set. Methods that change an entry run CatchUp before they look up or edit, because a re-read can
 * shift the indexes. indexStamp_ records the file state last read or written, and saveAllowed_
 * turns off both re-reading and saving for a list without an index file.
 */
#include "catalogue/topic_list.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "catalogue/topic_entry.h"
#include "util/files.h"
#include "util/frontend.h"
#include "util/strtools.h"

namespace brindle {
namespace {

// The forms of post names that NextPostName continues.
struct TNameForm {
  const char* prefix;
  int width;
};
constexpr TNameForm kTipForm{"tip_", 4};
constexpr TNameForm kCForm{"C_", 6};

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && SamePostName(s.substr(0, prefix.size()), prefix);
}

// The number after a name's prefix, low 32 bits, as the next name is formed from it.
int64_t NumberAfter(std::string_view name, size_t prefixLength) {
  // Text that is no number counts as 0, so the name formed next gets number 1. "tip_0041" with a
  // prefix length of 4 gives 41.
  return static_cast<int32_t>(StrToInt64Def(name.substr(prefixLength), 0));
}

// The part of an entry before its first blank, trimmed.
std::string LeadingName(std::string_view entry) {
  return Trim(CopyBefore(entry, ' '));
}

}  // namespace

void ConvertOldIndex(TStrList& entries) {
  if (entries.Count() == 0)
    return;
  // The list may still be in file order here, so the greatest entry is searched for with the
  // list's own comparison instead of taken from one end.
  int greatest = 0;
  for (int i = 1; i < entries.Count(); ++i) {
    if (entries.Compare(entries.Get(i), entries.Get(greatest)) > 0)
      greatest = i;
  }
  if (LeadingName(entries.Get(greatest)).size() > 4)
    return;
  for (int i = 0; i < entries.Count(); ++i) {
    std::string rest = entries.Get(i);
    // With "12 : Pumps", the text before the colon is cut off as the number and the rest becomes
    // the title, giving "tip_0012 : Pumps".
    const std::string number = Trim(CutToken(rest, ':'));
    entries.Put(i, MakeTopicEntry("tip_" + ZeroPad(number, 4), Trim(rest)));
  }
}

TTopicList::TTopicList(TFrontEnd& frontEnd) : frontEnd_(frontEnd) {}

void TTopicList::LoadFromIndexFile(const std::string& groupFolder) {
  groupFolder_ = groupFolder;
  indexFile_ = FindFileIgnoringCase(groupFolder, "Index.txt");
  saveAllowed_ = true;
  ReadIndexFile();
  RefreshTopicView(true);
}

void TTopicList::ReadIndexFile() {
  // Stamped before reading: a change made while the file is read shows at the next CatchUp.
  indexStamp_ = TPinnedStamp(indexFile_);
  Entries.Clear();
  if (!Entries.Sorted) {
    Entries.LoadFromFile(indexFile_);
  } else {
    // A sorted list takes each line at its sorted place, in front of the entries equal to it.
    // A stable sort of the lines in reverse file order gives the same order in O(n log n).
    TStrList lines;
    lines.LoadFromFile(indexFile_);
    std::vector<int> order(static_cast<size_t>(lines.Count()));
    // Filled from the back, so three lines give 2, 1, 0; the stable sort then leaves equal entries
    // with the later line first.
    std::iota(order.rbegin(), order.rend(), 0);
    const bool ascending = Entries.Ascending;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      const int c = Entries.Compare(lines.Get(a), lines.Get(b));
      return ascending ? c < 0 : c > 0;
    });
    Entries.SetSorted(false);
    for (int i : order)
      Entries.Add(lines.Get(i));
    Entries.SetSorted(true);
  }
  SortEntries();
}

bool TTopicList::CatchUp() {
  if (!saveAllowed_ || indexStamp_.Matches(indexFile_))
    return false;
  // Hits refer to entries by index, which a re-read can shift, so they are carried over by post
  // name and looked up again afterwards.
  std::vector<std::pair<std::string, int32_t>> shownHits;
  if (FilteredView) {
    shownHits.reserve(static_cast<size_t>(HitList.Count()));
    for (int i = 0; i < HitList.Count(); ++i) {
      const THit& hit = HitList[i];
      if (hit.TopicIndex >= 0 && hit.TopicIndex < Entries.Count())
        shownHits.emplace_back(TopicPostName(Entries.Get(hit.TopicIndex)), hit.Mark);
    }
  }
  ReadIndexFile();
  HitList.ClearHits();
  for (const auto& [name, mark] : shownHits) {
    const int index = FindPostName(name);
    if (index >= 0)
      HitList.AddHit(index, mark);
  }
  RefreshTopicView(false);
  return true;
}

void TTopicList::IndexFileWritten() {
  indexStamp_ = TPinnedStamp(indexFile_);
}

void TTopicList::LoadFromLibraryIndex(const TStrList& index, const std::string& groupFolder) {
  groupFolder_ = groupFolder;
  indexFile_.clear();
  saveAllowed_ = false;
  Entries.Clear();
  Entries.SetSorted(false);
  for (int i = 0; i < index.Count(); ++i) {
    const std::string& line = index.Get(i);
    // A line "C_000002*120*45*Pumps" becomes "C_000002 : Pumps"; offset and length are not kept.
    Entries.Add(CopyBefore(line, '*') + " : " + CopyAfterNth(line, 3, '*'));
  }
  Entries.SetSorted(true);
  SortEntries();
  RefreshTopicView(true);
}

void TTopicList::SortEntries() {
  ConvertOldIndex(Entries);
  Entries.SetAscending(false);
  Entries.Sort();
}

void TTopicList::Reset() {
  Entries.Clear();
  groupFolder_.clear();
  indexFile_.clear();
  indexStamp_ = TPinnedStamp();
  saveAllowed_ = false;
  FilteredView = false;
  HitList.ClearHits();
  SetViewRowCount(0);
}

std::string TTopicList::TPostNumber::Name() const {
  return prefix + ZeroPad(std::to_string(number), width);
}

TTopicList::TPostNumber TTopicList::DerivedPostNumber() const {
  TPostNumber start{kCForm.prefix, kCForm.width, 1};
  if (Entries.Count() == 0)
    return start;
  const std::string& greatest = Entries.Get(Entries.Ascending ? Entries.Count() - 1 : 0);
  const std::string token = LeadingName(greatest);
  if (token.size() <= 4) {
    // A bare number: every command reads such a name as "tip_" + the padded number, so the
    // new post is named that way too.
    return {kTipForm.prefix, kTipForm.width, NumberAfter(token, 0) + 1};
  }
  if (StartsWithNoCase(token, "tip_"))
    return {kTipForm.prefix, kTipForm.width, NumberAfter(token, 4) + 1};
  // A greatest entry "C_000041" leads to 42. A name of neither form leaves the number at 1, and
  // FirstFreeFrom steps past what is taken.
  if (StartsWithNoCase(token, "C_"))
    start.number = NumberAfter(token, 2) + 1;
  return start;
}

TTopicList::TPostNumber TTopicList::FirstFreeFrom(TPostNumber start) const {
  if (!NameTaken(start.Name()))
    return start;
  // Taken: the next free number of the same form. The listed names are gathered once.
  std::unordered_set<std::string> listed;
  listed.reserve(static_cast<size_t>(Entries.Count()));
  for (int i = 0; i < Entries.Count(); ++i)
    listed.insert(LowerAscii(TopicPostName(Entries.Get(i))));
  // Names are lower-cased on both sides so that the set ignores case as SamePostName does. With
  // C_000007 listed and C_000008.txt on disk, a start at 7 ends at 9.
  do {
    ++start.number;
  } while (listed.contains(LowerAscii(start.Name())) ||
           PathExists(groupFolder_ + start.Name() + ".txt"));
  return start;
}

std::string TTopicList::NextPostName() const {
  return FirstFreeFrom(DerivedPostNumber()).Name();
}

bool TTopicList::NameTaken(const std::string& name) const {
  return FindPostName(name) >= 0 || PathExists(groupFolder_ + name + ".txt");
}

int TTopicList::FindPostName(const std::string& name) const {
  const auto named = [&](int i) { return SamePostName(TopicPostName(Entries.Get(i)), name); };
  // An empty name is a prefix of every entry, and an unsorted list has no run of neighbours to
  // search, so both cases are scanned from the front.
  if (!Entries.Sorted || name.empty()) {
    for (int i = 0; i < Entries.Count(); ++i) {
      if (named(i))
        return i;
    }
    return -1;
  }
  // Sorted, and entries begin with their post name: only the entries that begin with `name`
  // can be its entry, and they stand together. The first of them in list order is the one.
  int at = -1;
  if (!Entries.FindPrefix(name, at))
    return -1;
  const auto beginsWithName = [&](int i) {
    return Entries.Compare(std::string_view(Entries.Get(i)).substr(0, name.size()), name) == 0;
  };
  // Backs up to the start of the run, so the result does not depend on where in it FindPrefix
  // landed.
  while (at > 0 && beginsWithName(at - 1))
    --at;
  for (; at < Entries.Count() && beginsWithName(at); ++at) {
    // Looking for "C_1" also passes entries such as "C_10 : x", so the whole name is compared.
    if (named(at))
      return at;
  }
  return -1;
}

bool TTopicList::HasTitle(const std::string& title) const {
  for (int i = 0; i < Entries.Count(); ++i) {
    if (TopicTitle(Entries.Get(i)) == title)
      return true;
  }
  return false;
}

void TTopicList::UpdateTopicEntry(const TWriteLock& lock, const std::string& name,
                                  const std::string& title) {
  CatchUp();
  const int index = FindPostName(name);
  if (index >= 0) {
    Entries.Put(index, MakeTopicEntry(name, title));
    Entries.Sort();
    RefreshTopicView(false);
  } else {
    Entries.Add(MakeTopicEntry(name, title));
    RefreshTopicView(true);
  }
  SaveTopicIndex(lock);
}

void TTopicList::AddTopicEntry(const TWriteLock& lock, const std::string& name,
                               const std::string& title) {
  CatchUp();
  Entries.Add(MakeTopicEntry(name, title));
  SaveTopicIndex(lock);
  RefreshTopicView(true);
}

bool TTopicList::DeleteTopicEntry(const TWriteLock& lock, const std::string& name) {
  CatchUp();
  const int index = FindPostName(name);
  if (index < 0)
    return false;
  Entries.Delete(index);
  SaveTopicIndex(lock);
  // The deleted index is also taken out of the hits before the refresh, which counts a filtered
  // view's rows from HitList.
  if (FilteredView)
    HitList.RemoveHit(index);
  RefreshTopicView(false);
  return true;
}

void TTopicList::SaveTopicIndex(const TWriteLock&) {
  if (!saveAllowed_) {
    throw std::logic_error("SaveTopicIndex: the topic list of a parked group or of no group");
  }
  Entries.SaveToFile(indexFile_);
  // Stamping the file just written keeps the next CatchUp from taking this save for another
  // program's change.
  IndexFileWritten();
}

void TTopicList::RefreshTopicView(bool reset) {
  if (reset) {
    FilteredView = false;
    HitList.ClearHits();
    viewRowCount_ = Entries.Count();
  } else {
    viewRowCount_ = FilteredView ? HitList.Count() : Entries.Count();
  }
  frontEnd_.TopicViewChanged();
  frontEnd_.SetStatus(frontEnd_.TrFormat("Total %d topics.", {std::to_string(Entries.Count())}));
}

void TTopicList::SetViewRowCount(int rows) {
  viewRowCount_ = rows;
  frontEnd_.TopicViewChanged();
}

std::optional<TTopicRow> TTopicList::TopicViewData(int row) const {
  if (row < 0)
    return std::nullopt;
  int index = row;
  int32_t mark = 0;
  if (FilteredView) {
    if (row >= HitList.Count())
      return std::nullopt;
    index = HitList[row].TopicIndex;
    mark = HitList[row].Mark;
  }
  if (index < 0 || index >= Entries.Count())
    return std::nullopt;
  const std::string_view entry = TrimView(Entries.Get(index));
  // Numbers run down the list: with 10 entries, index 0 shows 10 and index 9 shows 1. In a
  // filtered view the number stays that of the entry, not of the row.
  return TTopicRow{Entries.Count() - index, TopicTitle(entry), TopicPostName(entry), mark > 0};
}

std::string TPostNamer::Next() {
  TTopicList::TPostNumber start = topics_.DerivedPostNumber();
  // While the greatest entry stays "tip_9999", the derived number is 10000 each time; after
  // "tip_10000" was handed out, the search starts at 10001. When the prefix differs from the last
  // one, the derived number is used as it is.
  if (last_ && last_->prefix == start.prefix && last_->number >= start.number)
    start.number = last_->number + 1;
  last_ = topics_.FirstFreeFrom(start);
  return last_->Name();
}

}  // namespace brindle
