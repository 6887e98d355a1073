// The topic list of the current group: its entries (kept in Index.txt of a folder group),
// the hit list of a filtered view, the rows of the topic view, and post naming.
//
// Entries are "name : title", sorted greatest name first (ASCII case ignored). Every change
// of a folder group's list is written to its Index.txt at once, under the knowledge base's
// write lock, over the list as the file holds it then (another program may write it too).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/hit_list.h"
#include "catalogue/topic_entries.h"
#include "util/file_stamp.h"
#include "util/strlist.h"

namespace brindle {

class TFrontEnd;
class TWriteLock;

// A change of one entry of a list: `Entry` replaces the entry of the post `Name` (ASCII case
// ignored), or is added when none has that name; an empty `Entry` removes it.
struct TEntryChange {
  std::string Name;
  std::string Entry;
};

// Applies `changes` in order and sorts the entries; true when one of them added an entry.
bool ApplyEntryChanges(TTopicEntries& entries, const std::vector<TEntryChange>& changes);

// The index of the first entry whose post name is exactly `name` (ASCII case ignored); -1.
int FindPostEntry(const TTopicEntries& entries, const std::string& name);

// One row of the topic view. The texts are views into the list's entries (valid while
// TTopicEntries::Get's views are).
struct TTopicRow {
  int32_t Number;             // column 1: Count of TopicList minus the topic index
  std::string_view Title;     // column 2
  std::string_view PostName;  // column 3
  bool Marked;                // highlighted (a search or duplicate hit)
};

class TTopicList {
 public:
  explicit TTopicList(TFrontEnd& frontEnd);

  // --- Loading (the state owner decides where from) ---

  // Fills the list from the group's index, `groupFolder` + "Index.txt" in any letter case
  // (missing: empty), converts an older index, sorts it and resets the view. `groupFolder`
  // ends in "/"; later saves go to the index file found (IndexFile).
  void LoadFromIndexFile(const std::string& groupFolder);
  // Fills the list from the index lines of a group library ("name*offset*length*title") and
  // resets the view. The list is read-only: it is never saved.
  void LoadFromLibraryIndex(const TStrList& index, const std::string& groupFolder);
  // Empties the list and the view (no group is current).
  void Reset();

  // --- Naming ---

  // The name for the next new post (call CatchUp under the write lock first, so that the
  // name is free when the post is written): derived from the greatest entry ("tip_" + 4 digits,
  // "C_" + 6 digits, or a bare number), "C_000001" for an empty list. Never the name of an
  // existing post file or listed entry: a taken (or underivable) name is replaced by the
  // next free number of the same form ("C_" form when none can be derived).
  std::string NextPostName() const;
  // NextPostName's rule for the list `entries` (sorted, greatest first) of the group folder
  // `folder` (ending in "/").
  static std::string NextPostNameIn(const TTopicEntries& entries, const std::string& folder);

  // A post number of one name form: the form's prefix, then the number zero-padded.
  struct TPostNumber {
    std::string prefix;
    int width = 0;
    int64_t number = 0;
    std::string Name() const;
  };

  // --- Changes ---
  // Each is made while the caller holds the write lock: the list first catches up with
  // Index.txt (CatchUp), then changes and writes it (through the post store, its one
  // writer). Throws EFileError when it cannot be written. A post's file and its entry
  // together change through the post store (post_store.h), which calls these.

  // Applies `changes` (ApplyEntryChanges) and writes the list once. A filtered view keeps
  // the rows of the posts still listed; a change that added an entry shows the whole list.
  void ChangeTopicEntries(const TWriteLock& lock, const std::vector<TEntryChange>& changes);

  // Retitles the entry whose post name is exactly `name` (ASCII case ignored), keeping a
  // filtered view filtered; or adds a new entry and shows the whole list.
  void UpdateTopicEntry(const TWriteLock& lock, const std::string& name, const std::string& title);
  // Adds an entry and shows the whole list.
  void AddTopicEntry(const TWriteLock& lock, const std::string& name, const std::string& title);
  // Deletes the entry of post `name` (ASCII case ignored), keeping a filtered view on the
  // right entries. False when no entry (any more) has that name.
  bool DeleteTopicEntry(const TWriteLock& lock, const std::string& name);
  // Writes the list as it is in memory to the group's Index.txt. The caller caught up first.
  void SaveTopicIndex(const TWriteLock& lock);

  // Re-reads Index.txt when it is not the file this list last read or wrote (another program
  // changed it), keeping the view: a filtered view keeps the rows of the posts still listed,
  // in their order and with their marks. True when the list was read again. A parked
  // group's list, and one without a group, never changes.
  bool CatchUp();
  // The list's own appends reached Index.txt (an import): they are what the file now holds.
  void IndexFileWritten();

  // The index of the entry whose post name is exactly `name` (ASCII case ignored); -1.
  int FindPostName(const std::string& name) const;
  // Whether some entry's title equals `title` byte for byte.
  bool HasTitle(const std::string& title) const;

  // A new post's entry, already appended to Index.txt by the post store: listed, and the
  // whole list shown.
  void AddAppendedEntry(const std::string& entry);

  // --- The topic view ---

  // reset: whole list, no hits. Otherwise the row count follows the view. Then the view
  // is repainted and the status shows "Total %d topics." (unless ShowStatus(false)).
  void RefreshTopicView(bool reset);
  // Whether RefreshTopicView sets the status line (true unless told otherwise).
  void ShowStatus(bool shown) { statusShown_ = shown; }
  // A search or duplicate check starts: a filtered view with no hits yet.
  void StartFilteredView();
  // A hit of the running search (THitList::AddHit); the view shows it at ShowHitsSoFar.
  void AddHit(int32_t topicIndex, int32_t mark) { hits_.AddHit(topicIndex, mark); }
  // The view's rows grow to the hits found so far.
  void ShowHitsSoFar();
  // A long operation ended: with `wholeList` (the All command or a group change came while
  // it ran) the whole list is shown; the rows follow the view either way.
  void SettleView(bool wholeList);
  // Whether the view shows the hits of a search or duplicate check (else the whole list).
  bool Filtered() const { return filtered_; }
  // The rows of a filtered view.
  const THitList& Hits() const { return hits_; }
  // The row `row` of the view as it shows it; nullopt for a row that shows nothing.
  std::optional<TTopicRow> TopicViewData(int row) const;
  // The number of rows the view shows. A long search grows it as hits come in.
  int ViewRowCount() const { return viewRowCount_; }

  // The group folder the list belongs to, ending in "/".
  const std::string& GroupFolder() const { return groupFolder_; }
  // The index file of a folder group: the one found at load, else the folder's "Index.txt";
  // empty for a parked group or none.
  const std::string& IndexFile() const { return indexFile_; }

  // The entries, greatest name first once loaded.
  const TTopicEntries& Entries() const { return entries_; }

 private:
  friend class TPostNamer;
  // Fills Entries from indexFile_ (missing: empty), sorted and converted, and stamps it.
  void ReadIndexFile();
  // The post names and marks of the rows a filtered view shows, and the hits again from them
  // after the entries changed (in their order; the names no longer listed are dropped).
  std::vector<std::pair<std::string, int32_t>> ShownHitNames() const;
  void ShowHitsNamed(const std::vector<std::pair<std::string, int32_t>>& shown);
  // The number NextPostName starts from before it skips taken names.
  static TPostNumber DerivedPostNumber(const TTopicEntries& entries);
  // The first free name of `start`'s form whose number is `start.number` or greater.
  static TPostNumber FirstFreeFrom(const TTopicEntries& entries, const std::string& folder,
                                   TPostNumber start);
  void SortEntries();
  // True when `name` is listed in `entries` or its post file exists in `folder`.
  static bool NameTaken(const TTopicEntries& entries, const std::string& folder,
                        const std::string& name);

  // The view repaints: `rows` rows.
  void SetViewRowCount(int rows);

  TFrontEnd& frontEnd_;
  TTopicEntries entries_;
  THitList hits_;
  bool filtered_ = false;
  std::string groupFolder_;
  std::string indexFile_;
  TPinnedStamp indexStamp_;  // Index.txt as this list last read or wrote it
  bool saveAllowed_ = false;
  int viewRowCount_ = 0;
  bool statusShown_ = true;
};

// Names the new posts of one run (an import): each name is what NextPostName would give,
// but the search for a free number continues after the name handed out last instead of
// starting again from the greatest entry (which stays "tip_9999" once names grow past it).
class TPostNamer {
 public:
  explicit TPostNamer(const TTopicList& topics) : topics_(topics) {}
  std::string Next();

 private:
  const TTopicList& topics_;
  std::optional<TTopicList::TPostNumber> last_;
};

// The older number-only index form, rewritten into "tip_NNNN : title" entries in memory.
// Nothing happens when the list is empty or the post name of its greatest entry (the first
// once sorted, greatest name first) is longer than 4 characters. Deciding by the greatest
// entry rather than by the first line makes the result independent of the file's order, so
// a list converts the same way before and after a save (which writes it sorted).
void ConvertOldIndex(TTopicEntries& entries);

// The entries of a group as its topic list holds them once loaded (LoadFromIndexFile,
// LoadFromLibraryIndex), for reading a group that is not current: its Index.txt, or the index
// lines of its library ("name*offset*length*title"), converted and sorted.
void ReadFolderEntries(TTopicEntries& entries, const std::string& groupFolder);
void ReadLibraryEntries(TTopicEntries& entries, const TStrList& index);

}  // namespace brindle
