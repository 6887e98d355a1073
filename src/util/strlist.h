// TStrList: the ordered container of byte strings used for every in-memory list of text.
// Optional sorted order, duplicate refusal, key mode (compare only the part before a separator
// byte), case rules, the text and file forms with CR LF lines. TStrBasic adds an integer Value
// per item. Not thread-safe: one thread at a time.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// A bad list index; the message is "StrList index out of bounds (<index>)".
class EStrListError : public std::out_of_range {
 public:
  explicit EStrListError(int index);
};

// Base of every object a list item can own.
class TStrObject {
 public:
  virtual ~TStrObject() = default;
};

struct TStrItem {
  std::string Str;
  std::unique_ptr<TStrObject> Obj;
};

// Compares items i and j of a list for CustomSort: negative, zero or positive.
using TIndexCompare = std::function<int(void* context, int i, int j)>;

class TStrList {
 public:
  TStrList() = default;
  virtual ~TStrList() = default;
  TStrList(const TStrList&) = delete;
  TStrList& operator=(const TStrList&) = delete;
  TStrList(TStrList&&) = default;
  TStrList& operator=(TStrList&&) = default;

  // Flags, set directly by callers. Changing one never reorders the list.
  bool Sorted = false;         // Add inserts in order and Find bisects; the caller keeps the order
  bool Ascending = true;       // false reverses every ordering and search
  bool NoDuplicates = false;   // Add of a string Find finds adds nothing
  TIndexCompare IndexCompare;  // set by CustomSort
  void* IndexCompareContext = nullptr;
  bool KeyCompare = false;  // compare only the trimmed part before KeySeparator
  char KeySeparator = '*';
  bool CaseSensitive = false;  // byte order; else ASCII letters compare as upper case

  int Count() const { return static_cast<int>(items_.size()); }
  // Slots allocated: grows and shrinks by steps (a quarter when above 64, else 16 or 4).
  int Capacity() const { return capacity_; }

  // Throw EStrListError unless 0 <= index < Count(). Get's reference lasts until the list
  // changes.
  const std::string& Get(int index) const;
  void Put(int index, std::string s);  // also sets Sorted to false
  // The item takes ownership. An object the item already had is freed.
  void PutObject(int index, std::unique_ptr<TStrObject> obj);
  TStrObject* GetObject(int index) const;  // owned by the list; null when none

  // Swaps two items with their objects; indices are not checked.
  virtual void Exchange(int i, int j);
  // Negative, zero or positive as s1 sorts before, with or after s2 (KeyCompare, CaseSensitive).
  virtual int Compare(std::string_view s1, std::string_view s2) const;
  // Frees the item's object and empties its string; EStrListError on a bad index.
  virtual void FreeItem(int index);

  // Index where s now is, or already was (NoDuplicates).
  int Add(std::string s);
  int AddObject(std::string s, std::unique_ptr<TStrObject> obj);
  // A negative index counts as 0; EStrListError when index > Count(). Ignores Sorted.
  void Insert(int index, std::string s);
  void Delete(int index);
  void Clear();  // frees everything, Capacity() becomes 0

  // index is the item found, or -1. On sorted lists the equal item the bisection meets first.
  bool Find(std::string_view s, int& index) const;
  bool Contains(std::string_view s) const;
  int IndexOf(std::string_view s) const;  // first equal item by linear search, or -1
  // An item whose first s.size() bytes compare equal to s. Not found: false, index -1 on an
  // unsorted list, the insertion position on a sorted one.
  bool FindPrefix(std::string_view s, int& index) const;
  bool ContainsPrefix(std::string_view s) const;
  int FindInsertPos(std::string_view s) const;  // before the items equal to s

  void Sort();                                            // by Compare; sets Sorted
  void CustomSort(TIndexCompare compare, void* context);  // sets Sorted
  void SetSorted(bool b) { Sorted = b; }
  void SetAscending(bool b) { Ascending = b; }
  void SetKeyCompare(bool on, char separator);

  // Every item followed by CR LF.
  std::string GetText() const;
  // Clears, then adds the lines of text in their order (Sorted and NoDuplicates are suspended).
  void SetText(std::string_view text, bool skipComments = false);
  // Adds each non-empty line (CR, LF or CR LF ends one), untrimmed; with skipComments not the
  // lines that begin with ";".
  void AddText(std::string_view text, bool skipComments = false);
  // Adds each line trimmed, skipping empty lines and lines beginning with ";". A missing or
  // unreadable file adds nothing.
  void LoadFromFile(const std::string& fileName);
  // Adds each line as read; with skipBlank not the lines that are empty after trimming.
  void LoadRawFromFile(const std::string& fileName, bool skipBlank = false);
  // Replaces the file with every item made one line (ListLine) and CR LF, keeping its
  // permission bits. The old file stays intact on failure, which throws EFileError
  // "Writing file error!" (a std::runtime_error) with the system's errno.
  void SaveToFile(const std::string& fileName) const;

 private:
  void CheckIndex(int index) const;
  int Directed(int c) const { return Ascending ? c : -c; }
  // Whether every item sorts strictly before the next (Compare, Ascending).
  bool StrictlyInOrder() const;
  void Grow();
  void ShrinkAfterDelete();

  // A deque: an item added at either end (a new greatest entry of a list sorted greatest
  // first) moves no other item, and one added inside moves the fewer.
  std::deque<TStrItem> items_;
  int capacity_ = 0;
};

// The object TStrBasic attaches to an item.
class TStrBasicRecord : public TStrObject {
 public:
  explicit TStrBasicRecord(int value) : Value(value) {}
  int Value;
};

// A TStrList whose items carry an integer Value.
class TStrBasic : public TStrList {
 public:
  int AddValue(std::string s, int value);
  // REQUIRES: a valid index whose item carries a TStrBasicRecord.
  int GetValue(int index) const;
  void IncValue(int index, int delta);
  // By Value, equal values by string (CaseSensitive rules); Ascending false: largest first.
  void SortByValue();

 private:
  TStrBasicRecord& Record(int index) const;
};

}  // namespace brindle
