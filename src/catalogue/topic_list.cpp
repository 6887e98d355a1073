/*
 * Keeps a group's topic entries in step with its index file and with the rows of the view. Loading
 * fills the entries, converts an older number form, sorts them and resets the view; a saved change
 * first catches up with the file, then edits, writes and refreshes. Hits are positions in the
 * entries, so they are turned into post names before the entries move and looked up again
 * afterwards. New post names start from the first entry, the greatest, and advance until neither
 * the list nor the folder has them.
 */
#include "catalogue/topic_list.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "catalogue/post_store.h"
#include "catalogue/topic_entry.h"
#include "util/files.h"
#include "util/frontend.h"
#include "util/post_files.h"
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
  // A rest that is no number counts as 0, so "C_x" leads to number 1; 4294967297 keeps only its
  // low 32 bits and counts as 1.
  return static_cast<int32_t>(StrToInt64Def(name.substr(prefixLength), 0));
}

// The part of an entry before its first blank, trimmed.
std::string_view LeadingName(std::string_view entry) {
  // The entry is not trimmed before the cut, so one that begins with a blank has an empty leading
  // name, which counts as the older form.
  return TrimView(entry.substr(0, entry.find(' ')));
}

// Whether a leading name has the older form, a bare number of at most 4 characters.
bool IsOldNumber(std::string_view leadingName) {
  return leadingName.size() <= 4;
}

// Whether the leading name of `entry` has the older form. Five leading bytes of which none is
// blank (IsBlank: none that trimming removes) begin a leading name too long for it: most
// entries are decided by them alone.
bool HasOldName(std::string_view entry) {
  // "C_000002 : x" is settled here, while "12 : x" has a blank among its first five bytes and goes
  // on to the full test. The size test also keeps begin() + 5 inside the entry.
  if (entry.size() >= 5 &&
      std::none_of(entry.begin(), entry.begin() + 5, [](char c) { return IsBlank(c); }))
    return false;
  return IsOldNumber(LeadingName(entry));
}

}  // namespace

// Callers sort after this, because the new names order differently: as text "9" stands above "12",
// but "tip_0012" stands above "tip_0009".
void ConvertOldIndex(TTopicEntries& entries) {
  // The greatest entry is one of them: when none has an older name, it has none either, and
  // the comparisons that find it are saved.
  if (std::none_of(entries.begin(), entries.end(), HasOldName))
    return;
  int greatest = 0;
  for (int i = 1; i < entries.Count(); ++i) {
    if (TTopicEntries::Compare(entries.Get(i), entries.Get(greatest)) > 0)
      greatest = i;
  }
  // A mixed list can stay as it is: with "C_000005 : a" and "12 : b" the greatest is "C_000005 :
  // a", so nothing is converted.
  if (!HasOldName(entries.Get(greatest)))
    return;
  // Once the list counts as old, every entry is rewritten, whatever the length of its own name:
  // "12 : Title" becomes "tip_0012 : Title".
  for (int i = 0; i < entries.Count(); ++i) {
    std::string rest(entries.Get(i));
    const std::string number = Trim(CutToken(rest, ':'));
    entries.Put(i, MakeTopicEntry("tip_" + ZeroPad(number, 4), Trim(rest)));
  }
}

int FindPostEntry(const TTopicEntries& entries, const std::string& name) {
  const auto named = [&](int i) { return SamePostName(TopicPostName(entries.Get(i)), name); };
  // An empty name is a prefix of every entry and would narrow nothing, so it takes the plain scan
  // that an unsorted list needs.
  if (!entries.Sorted || name.empty()) {
    for (int i = 0; i < entries.Count(); ++i) {
      if (named(i))
        return i;
    }
    return -1;
  }
  // Sorted, and entries begin with their post name: only the entries that begin with `name`
  // can be its entry, and they stand together. The first of them in list order is the one.
  int at = -1;
  if (!entries.FindPrefix(name, at))
    return -1;
  const auto beginsWithName = [&](int i) {
    return TTopicEntries::Compare(entries.Get(i).substr(0, name.size()), name) == 0;
  };
  // The match from FindPrefix need not be the first of its run, so the search backs up to the
  // start before it tests whole names. For "C_1" the run may hold "C_12 : a" and then "C_1 : b";
  // the first fails the whole-name test and the second is returned.
  while (at > 0 && beginsWithName(at - 1))
    --at;
  for (; at < entries.Count() && beginsWithName(at); ++at) {
    if (named(at))
      return at;
  }
  return -1;
}

bool ApplyEntryChanges(TTopicEntries& entries, const std::vector<TEntryChange>& changes) {
  bool added = false;
  for (const TEntryChange& change : changes) {
    const int index = FindPostEntry(entries, change.Name);
    if (change.Entry.empty()) {
      if (index >= 0)
        entries.Delete(index);
    } else if (index >= 0) {
      entries.Put(index, change.Entry);
      // The new text can belong at another place, and the next change is looked up by order, so
      // the list is sorted before the loop goes on.
      entries.Sort();
    } else {
      entries.Add(change.Entry);
      added = true;
    }
  }
  // Covers a list that came in unsorted and had no entry replaced.
  if (!entries.Sorted)
    entries.Sort();
  return added;
}

TTopicList::TTopicList(TFrontEnd& frontEnd) : frontEnd_(frontEnd) {}

void TTopicList::LoadFromIndexFile(const std::string& groupFolder) {
  groupFolder_ = groupFolder;
  indexFile_ = TopicIndexFileIn(groupFolder);
  // Lets CatchUp re-read the index file and SaveTopicIndex write it.
  saveAllowed_ = true;
  ReadIndexFile();
  RefreshTopicView(true);
}

void TTopicList::ReadIndexFile() {
  // Stamped before reading: a change made while the file is read shows at the next CatchUp.
  indexStamp_ = TPinnedStamp(indexFile_);
  entries_.ReadFile(indexFile_);
  SortEntries();
}

void ReadFolderEntries(TTopicEntries& entries, const std::string& groupFolder) {
  entries.ReadFile(TopicIndexFileIn(groupFolder));
  ConvertOldIndex(entries);
  entries.Sort();
}

void ReadLibraryEntries(TTopicEntries& entries, const TStrList& index) {
  entries.Clear();
  entries.Sorted = false;
  for (int i = 0; i < index.Count(); ++i) {
    const std::string& line = index.Get(i);
    // The line "C_000002*0*512*Title" becomes "C_000002 : Title"; offset and length are dropped.
    entries.Add(CopyBefore(line, '*') + " : " + CopyAfterNth(line, 3, '*'));
  }
  entries.Sorted = true;
  ConvertOldIndex(entries);
  entries.Sort();
}

std::vector<std::pair<std::string, int32_t>> TTopicList::ShownHitNames() const {
  std::vector<std::pair<std::string, int32_t>> shown;
  // An unfiltered view gives no names, so the later ShowHitsNamed merely clears the hits.
  if (!filtered_)
    return shown;
  shown.reserve(static_cast<size_t>(hits_.Count()));
  for (int i = 0; i < hits_.Count(); ++i) {
    const THit& hit = hits_[i];
    if (hit.TopicIndex >= 0 && hit.TopicIndex < entries_.Count())
      shown.emplace_back(TopicPostName(entries_.Get(hit.TopicIndex)), hit.Mark);
  }
  return shown;
}

// Call this only when the entries have their final order, since each name is stored as the
// position it has now.
void TTopicList::ShowHitsNamed(const std::vector<std::pair<std::string, int32_t>>& shown) {
  hits_.ClearHits();
  for (const auto& [name, mark] : shown) {
    const int index = FindPostName(name);
    if (index >= 0)
      hits_.AddHit(index, mark);
  }
}

bool TTopicList::CatchUp() {
  if (!saveAllowed_ || indexStamp_.Matches(indexFile_))
    return false;
  // The names must be taken before ReadIndexFile replaces the entries that the hit positions refer
  // to.
  const auto shown = ShownHitNames();
  ReadIndexFile();
  ShowHitsNamed(shown);
  RefreshTopicView(false);
  return true;
}

void TTopicList::IndexFileWritten() {
  // Without a new stamp after the list's own write, the next CatchUp would take that write for a
  // foreign change and read the file again.
  indexStamp_ = TPinnedStamp(indexFile_);
}

void TTopicList::LoadFromLibraryIndex(const TStrList& index, const std::string& groupFolder) {
  groupFolder_ = groupFolder;
  indexFile_.clear();
  // With saving off, CatchUp returns at once and SaveTopicIndex throws, so the cleared file name
  // is never used.
  saveAllowed_ = false;
  ReadLibraryEntries(entries_, index);
  RefreshTopicView(true);
}

void TTopicList::SortEntries() {
  ConvertOldIndex(entries_);
  entries_.Sort();
}

void TTopicList::Reset() {
  entries_.Clear();
  groupFolder_.clear();
  indexFile_.clear();
  indexStamp_ = TPinnedStamp();
  saveAllowed_ = false;
  filtered_ = false;
  hits_.ClearHits();
  SetViewRowCount(0);
}

std::string TTopicList::TPostNumber::Name() const {
  return prefix + ZeroPad(std::to_string(number), width);
}

// Relies on the entries being sorted, as only the first is looked at. "tip_0041 : x" gives tip
// number 42, "c_000009 : x" gives C number 10 with the prefix in its standard case, and "notes :
// x" falls back to C number 1.
TTopicList::TPostNumber TTopicList::DerivedPostNumber(const TTopicEntries& entries) {
  TPostNumber start{kCForm.prefix, kCForm.width, 1};
  if (entries.Count() == 0)
    return start;
  const std::string_view token = LeadingName(entries.Get(0));
  if (IsOldNumber(token)) {
    // A bare number: every command reads such a name as "tip_" + the padded number, so the
    // new post is named that way too.
    return {kTipForm.prefix, kTipForm.width, NumberAfter(token, 0) + 1};
  }
  if (StartsWithNoCase(token, "tip_"))
    return {kTipForm.prefix, kTipForm.width, NumberAfter(token, 4) + 1};
  if (StartsWithNoCase(token, "C_"))
    start.number = NumberAfter(token, 2) + 1;
  return start;
}

TTopicList::TPostNumber TTopicList::FirstFreeFrom(const TTopicEntries& entries,
                                                  const std::string& folder, TPostNumber start) {
  // The usual case ends here without building the set of names.
  if (!NameTaken(entries, folder, start.Name()))
    return start;
  // Taken: the next free number of the same form. The listed names are gathered once.
  std::unordered_set<std::string> listed;
  listed.reserve(static_cast<size_t>(entries.Count()));
  for (int i = 0; i < entries.Count(); ++i)
    listed.insert(LowerAscii(TopicPostName(entries.Get(i))));
  // If 5 is listed and 6 exists only as a post file, the loop passes 6 and stops at 7. Both sides
  // are lowered because post names ignore ASCII case.
  do {
    ++start.number;
  } while (listed.contains(LowerAscii(start.Name())) ||
           PathExists(PostFilePath(folder, start.Name())));
  return start;
}

std::string TTopicList::NextPostName() const {
  return NextPostNameIn(entries_, groupFolder_);
}

std::string TTopicList::NextPostNameIn(const TTopicEntries& entries, const std::string& folder) {
  return FirstFreeFrom(entries, folder, DerivedPostNumber(entries)).Name();
}

bool TTopicList::NameTaken(const TTopicEntries& entries, const std::string& folder,
                           const std::string& name) {
  return FindPostEntry(entries, name) >= 0 || PathExists(PostFilePath(folder, name));
}

int TTopicList::FindPostName(const std::string& name) const {
  return FindPostEntry(entries_, name);
}

bool TTopicList::HasTitle(const std::string& title) const {
  for (int i = 0; i < entries_.Count(); ++i) {
    if (TopicTitle(entries_.Get(i)) == title)
      return true;
  }
  return false;
}

void TTopicList::ChangeTopicEntries(const TWriteLock& lock,
                                    const std::vector<TEntryChange>& changes) {
  CatchUp();
  // Taken after CatchUp, which may have moved the entries, and before the changes move them again.
  const auto shown = ShownHitNames();
  const bool added = ApplyEntryChanges(entries_, changes);
  SaveTopicIndex(lock);
  ShowHitsNamed(shown);
  RefreshTopicView(added);
}

void TTopicList::UpdateTopicEntry(const TWriteLock& lock, const std::string& name,
                                  const std::string& title) {
  // Even an empty title makes a non-empty entry, so this is never read as a removal.
  ChangeTopicEntries(lock, {{name, MakeTopicEntry(name, title)}});
}

void TTopicList::AddTopicEntry(const TWriteLock& lock, const std::string& name,
                               const std::string& title) {
  CatchUp();
  // The name is not looked up here; the caller brings one that is free, as NextPostName gives it.
  entries_.Add(MakeTopicEntry(name, title));
  SaveTopicIndex(lock);
  RefreshTopicView(true);
}

bool TTopicList::DeleteTopicEntry(const TWriteLock& lock, const std::string& name) {
  // Catching up before the lookup makes an entry that another program has already removed count as
  // not found.
  CatchUp();
  if (FindPostName(name) < 0)
    return false;
  ChangeTopicEntries(lock, {{name, {}}});
  return true;
}

// Neither writes nor stamps: IndexFileWritten must follow the appends, or the next CatchUp reads
// the file again.
void TTopicList::AddAppendedEntry(const std::string& entry) {
  entries_.Add(entry);
  RefreshTopicView(true);
}

void TTopicList::SaveTopicIndex(const TWriteLock& lock) {
  if (!saveAllowed_) {
    throw std::logic_error("SaveTopicIndex: the topic list of a parked group or of no group");
  }
  SaveTopicIndexFile(lock, entries_, indexFile_);
  // Reached only when the write did not throw, so a failed save leaves the earlier stamp in place.
  IndexFileWritten();
}

void TTopicList::RefreshTopicView(bool reset) {
  if (reset) {
    filtered_ = false;
    hits_.ClearHits();
    viewRowCount_ = entries_.Count();
  } else {
    viewRowCount_ = filtered_ ? hits_.Count() : entries_.Count();
  }
  // The row count is set before the front end is told, so a repaint that asks for it gets the new
  // value.
  frontEnd_.TopicViewChanged();
  if (statusShown_)
    frontEnd_.SetStatus(frontEnd_.TrFormat("Total %d topics.", {std::to_string(entries_.Count())}));
}

void TTopicList::StartFilteredView() {
  hits_.ClearHits();
  filtered_ = true;
  SetViewRowCount(0);
}

void TTopicList::ShowHitsSoFar() {
  if (viewRowCount_ != hits_.Count())
    SetViewRowCount(hits_.Count());
}

void TTopicList::SettleView(bool wholeList) {
  // The hits themselves stay stored; the flag alone decides which rows are shown.
  if (wholeList)
    filtered_ = false;
  SetViewRowCount(filtered_ ? hits_.Count() : entries_.Count());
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
  if (filtered_) {
    if (row >= hits_.Count())
      return std::nullopt;
    index = hits_[row].TopicIndex;
    mark = hits_[row].Mark;
  }
  // Also catches a hit whose position lies outside the entries.
  if (index < 0 || index >= entries_.Count())
    return std::nullopt;
  const std::string_view entry = TrimView(entries_.Get(index));
  // The number belongs to the entry, not to the row: of 10 entries the first shows 10 and the last
  // 1, filtered or not.
  return TTopicRow{entries_.Count() - index, TopicTitleView(entry), TopicPostNameView(entry),
                   mark > 0};
}

std::string TPostNamer::Next() {
  TTopicList::TPostNumber start = TTopicList::DerivedPostNumber(topics_.entries_);
  // As text "tip_10000" sorts below "tip_9999", so the derived start stays 10000; after handing
  // out 10003 the search goes on at 10004. When the form changes or the list has moved past the
  // last number, the derived start wins.
  if (last_ && last_->prefix == start.prefix && last_->number >= start.number)
    start.number = last_->number + 1;
  last_ = TTopicList::FirstFreeFrom(topics_.entries_, topics_.groupFolder_, start);
  return last_->Name();
}

}  // namespace brindle
