// TTopicEntries: the entries of a topic list ("name : title"), ordered as TStrList orders a
// list with Ascending false and case-insensitive comparison (greatest first, ASCII letters as
// upper case), and read and written as TStrList reads and writes its list files.
//
// The entries are views: into the bytes of the index file last read, and into an arena that
// keeps every entry added or changed since. A view from Get lasts until the next ReadFile or
// Clear, however the list changes meanwhile. Not thread-safe: one thread at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "util/file_lines.h"

namespace brindle {

class TTopicEntries {
 public:
  TTopicEntries() = default;
  TTopicEntries(const TTopicEntries&) = delete;
  TTopicEntries& operator=(const TTopicEntries&) = delete;
  TTopicEntries(TTopicEntries&&) = default;
  TTopicEntries& operator=(TTopicEntries&&) = default;

  // Add inserts in order and the searches bisect; cleared by Put, set by Sort.
  bool Sorted = false;

  int Count() const { return static_cast<int>(items_.size()); }
  // The entries in list order, as Get gives them.
  auto begin() const { return items_.cbegin(); }
  auto end() const { return items_.cend(); }
  // Throws EStrListError unless 0 <= index < Count().
  std::string_view Get(int index) const;
  // Replaces an entry (EStrListError on a bad index) and clears Sorted.
  void Put(int index, std::string_view entry);
  // Inserts `entry` in front of the entries equal to it (Sorted), else at the end; returns
  // its index.
  int Add(std::string_view entry);
  // EStrListError on a bad index.
  void Delete(int index);
  // Empties the list and frees what its views pointed into.
  void Clear();

  // Negative, zero or positive as `a` sorts before, with or after `b` in ascending terms
  // (ASCII letters as upper case); the list itself runs the other way.
  static int Compare(std::string_view a, std::string_view b);
  // An entry whose first s.size() bytes compare equal to `s`. Not found: false, index -1 on
  // an unsorted list, the insertion place on a sorted one.
  bool FindPrefix(std::string_view s, int& index) const;
  bool ContainsPrefix(std::string_view s) const;

  // For every entry, whether it holds `lowered` (FindFolded's rule: ASCII case folded).
  // Entries that lie in the file's bytes in list order are found in one scan of the bytes.
  std::vector<uint8_t> EntriesHolding(std::string_view lowered) const;

  // Greatest first by Compare, with TStrList's quicksort (a list already strictly in order
  // stays as it is); sets Sorted.
  void Sort();

  // Replaces the entries with the lines of `fileName` trimmed, without empty lines and lines
  // beginning with ";" (a missing or unreadable file gives none). Unsorted: in file order;
  // sorted: as adding the lines one by one would place them.
  void ReadFile(const std::string& fileName);
  // Every entry followed by CR LF.
  std::string GetText() const;
  // As TStrList::SaveToFile: each entry made one line (ListLine) and CR LF; throws EFileError
  // "Writing file error!" with the old file intact.
  void SaveToFile(const std::string& fileName) const;

 private:
  void CheckIndex(int index) const;
  // A view of a copy of `entry` that lasts until Clear.
  std::string_view Keep(std::string_view entry);
  // Whether every entry sorts strictly before the next (greatest first).
  bool StrictlyInOrder() const;
  // Sorts a list that is mostly in order already (an entry added, renamed or retitled): the
  // entries out of place are taken out, sorted and merged back. The order of a list without
  // entries that compare equal is the one order, whoever sorts it; a list with such entries,
  // or one far from order, is left as it was for the quicksort, whose order of equal entries
  // it keeps. False when it left the list as it was.
  bool SortMostlyInOrder();
  // Whether every entry is a view into the file's bytes, each after the one before it.
  bool InFileOrder() const;

  // A deque: an entry added at either end (a new greatest entry) moves no other entry.
  std::deque<std::string_view> items_;
  TFileBytes file_;
  std::deque<std::string> kept_;  // elements never move, so views into them stay valid
};

}  // namespace brindle
