/*
 * Tests the string list: its comparison rules, search, sorting, ownership of attached objects, and
 * its text and file forms. The flags are plain state that steers later calls: changing one
 * reorders nothing, so a test sets them before it adds or sorts. The helpers build a list under
 * the default flags and copy its items out for comparison. The file tests work in temporary
 * folders and check that a save either replaces the whole file or leaves the old one as it was.
 */
#include "util/strlist.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "util/files.h"

namespace brindle {
namespace {

using test::ReadBytes;
using test::TTempDir;
using test::WriteBytes;

// Reads through Count and Get, so comparing the result checks both the number of items and their
// order.
std::vector<std::string> Items(const TStrList& list) {
  std::vector<std::string> items;
  for (int i = 0; i < list.Count(); ++i)
    items.push_back(list.Get(i));
  return items;
}

// Adds under the default flags, so order and duplicates stay as given; tests that need other flags
// set them on the result.
TStrList ListOf(const std::vector<std::string>& items) {
  TStrList list;
  for (const std::string& item : items)
    list.Add(item);
  return list;
}

// Compare promises only a sign, not a size: 7 becomes 1, -32 becomes -1 and 0 stays 0.
int Sign(int c) {
  return (c > 0) - (c < 0);
}

TEST(StrListTest, NewListDefaults) {
  const TStrList list;
  EXPECT_TRUE(list.Ascending);
  EXPECT_FALSE(list.Sorted);
  EXPECT_FALSE(list.NoDuplicates);
  EXPECT_FALSE(list.KeyCompare);
  EXPECT_FALSE(list.CaseSensitive);
  EXPECT_EQ(list.KeySeparator, '*');
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 0);
}

TEST(StrListTest, BadIndexRaisesAndLeavesTheListAlone) {
  TStrList list = ListOf({"a", "b"});
  // Takes any operation on an index and checks two things: the message carries the bad index, and
  // the items are the same after the failed call.
  const auto expectIndexError = [&](auto operation, int index) {
    try {
      operation(index);
      ADD_FAILURE() << "no error for index " << index;
    } catch (const EStrListError& error) {
      EXPECT_EQ(std::string(error.what()),
                "StrList index out of bounds (" + std::to_string(index) + ")");
    }
    EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "b"}));
  };
  for (const int index : {2, -1, 1000}) {
    expectIndexError([&](int i) { list.Get(i); }, index);
    expectIndexError([&](int i) { list.Put(i, "x"); }, index);
    expectIndexError([&](int i) { list.PutObject(i, std::make_unique<TStrObject>()); }, index);
    expectIndexError([&](int i) { list.Delete(i); }, index);
    expectIndexError([&](int i) { list.FreeItem(i); }, index);
  }
  // Insert is tried with 3 and not 2, because an index equal to the count is valid there and
  // appends.
  expectIndexError([&](int i) { list.Insert(i, "x"); }, 3);
}

TEST(StrListTest, ComparisonRules) {
  struct Case {
    std::string a, b;
    bool caseSensitive, keyCompare;
    int sign;
  };
  // In key mode only the part before the first separator counts, with the blanks around it cut
  // off: "abc*12*7" and " ABC *99" compare as "abc" and "ABC", equal without case and 1 with it.
  // An item without a separator is all key, so "ab*" sorts below "abc".
  const std::vector<Case> cases = {
      {"b", "A", false, false, 1},
      {"a", "_", false, false, -1},  // letters fold to upper case, below the underscore
      {"B", "a", true, false, -1},
      {"abc", "ABC", false, false, 0},
      {"ab", "abc", false, false, -1},
      {"\xB0", "z", false, false, 1},  // bytes above 127 are unsigned and never folded
      {"\xC4\xE3", "\xE4\xE3", false, false, -1},
      {"abc*12*7", " ABC *99", false, true, 0},
      {"abc*12*7", " ABC *99", true, true, 1},
      {"abc*1", " abc *2", true, true, 0},
      {"abc", "abc*anything", false, true, 0},
      {"ab*", "abc", false, true, -1},
      {"abc*1", " abc *2", true, false, 1},
  };
  for (const Case& c : cases) {
    TStrList list;
    list.CaseSensitive = c.caseSensitive;
    list.KeyCompare = c.keyCompare;
    EXPECT_EQ(Sign(list.Compare(c.a, c.b)), c.sign) << "'" << c.a << "' vs '" << c.b << "'";
    // Swapping the arguments must flip the sign, or sorting and bisection would depend on which
    // side an item stands.
    EXPECT_EQ(Sign(list.Compare(c.b, c.a)), -c.sign);
  }
}

TEST(StrListTest, KeyModeFindAndDuplicateRefusal) {
  TStrList list;
  list.SetKeyCompare(true, '*');
  list.Sorted = true;
  list.NoDuplicates = true;
  list.Add("zzz*1");
  const int first = list.Add("abc*12*7");
  int index = -1;
  EXPECT_TRUE(list.Find("abc", index));
  EXPECT_EQ(index, first);
  // A refused duplicate returns the index of the item already there, and that item keeps its own
  // text: "abc*12*7" stays and " ABC *99" is dropped.
  EXPECT_EQ(list.Add(" ABC *99"), first);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"abc*12*7", "zzz*1"}));

  list.CaseSensitive = true;
  EXPECT_FALSE(list.Contains(" ABC *99"));
  EXPECT_TRUE(list.Contains(" abc *2"));

  TStrList spaced;
  // With a blank as separator the key of "d41d8 post one" is "d41d8". This list is not sorted, so
  // key mode works in the linear search too.
  spaced.SetKeyCompare(true, ' ');
  EXPECT_EQ(spaced.KeySeparator, ' ');
  EXPECT_TRUE(spaced.KeyCompare);
  spaced.Add("d41d8 post one");
  EXPECT_TRUE(spaced.Contains("D41D8"));
}

TEST(StrListTest, SortedAddFindAndInsertPosition) {
  TStrList list;
  list.Sorted = true;
  for (const char* s : {"d", "B", "a", "c", "b", "b", "b"})
    list.Add(s);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "b", "b", "b", "B", "c", "d"}));
  // Equal items: the bisection stops at the first equal item it probes, not the lowest.
  int index = -1;
  EXPECT_TRUE(list.Find("b", index));
  // Seven items have their middle at index 3, which already holds a "b". FindInsertPos goes on to
  // the lowest equal item, index 1.
  EXPECT_EQ(index, 3);
  EXPECT_EQ(list.FindInsertPos("b"), 1);  // new strings go before their equals
  EXPECT_FALSE(list.Find("bb", index));
  EXPECT_EQ(index, -1);
  // "bb" follows the four items equal to "b" at 1 to 4, so its place is 5, before "c".
  EXPECT_EQ(list.FindInsertPos("bb"), 5);

  TStrList descending;
  descending.Sorted = true;
  descending.Ascending = false;
  for (const char* s : {"tip_0002 : b", "tip_0010 : c", "tip_0001 : a"})
    descending.Add(s);
  EXPECT_EQ(Items(descending),
            (std::vector<std::string>{"tip_0010 : c", "tip_0002 : b", "tip_0001 : a"}));
  // The bisection has to follow Ascending as well; read as ascending, this order would send it to
  // the wrong half.
  EXPECT_TRUE(descending.Find("TIP_0002 : B", index));
  EXPECT_EQ(index, 1);
}

TEST(StrListTest, UnsortedFindIsLinearAndAddAppends) {
  TStrList list = ListOf({"b", "a", "B"});
  int index = -1;
  EXPECT_TRUE(list.Find("b", index));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(list.IndexOf("A"), 1);
  EXPECT_EQ(list.IndexOf("x"), -1);
  // Without Sorted there is no place by order, so the insert position is the end, here the count
  // of 3.
  EXPECT_EQ(list.FindInsertPos("a"), 3);
  list.NoDuplicates = true;
  // NoDuplicates works without Sorted: "A" equals the "a" at index 1, which is returned, and the
  // count stays 3.
  EXPECT_EQ(list.Add("A"), 1);
  EXPECT_EQ(list.Count(), 3);

  TStrList empty;
  EXPECT_FALSE(empty.Find("a", index));
  EXPECT_EQ(index, -1);
  EXPECT_EQ(empty.FindInsertPos("a"), 0);
}

TEST(StrListTest, FindPrefix) {
  const std::vector<std::string> entries = {"C_000120 : zeta", "tip_0003 : c", "tip_0002 : b",
                                            "tip_0001 : a"};
  for (const bool sorted : {false, true}) {
    SCOPED_TRACE(sorted ? "sorted" : "unsorted");
    TStrList list = ListOf(entries);
    if (sorted) {
      // Set before Sort, because the flag alone would leave the items where they are.
      list.Ascending = false;
      list.Sort();
    }
    int index = -1;
    ASSERT_TRUE(list.FindPrefix("TIP_0002", index));
    EXPECT_EQ(list.Get(index), "tip_0002 : b");
    EXPECT_TRUE(list.ContainsPrefix("c_000120 :"));
    EXPECT_FALSE(list.FindPrefix("tip_0004", index));
    // Only the unsorted list promises -1 on a miss. A sorted one gives the insertion position, as
    // the end of this test shows.
    if (!sorted) {
      EXPECT_EQ(index, -1);
    }
    // An empty prefix matches nothing and gives -1 in both modes, though every string begins with
    // it.
    EXPECT_FALSE(list.FindPrefix("", index));
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(list.ContainsPrefix("tip_0001 : abc"));  // longer than the item
  }
  TStrList sorted = ListOf({"apple", "banana", "cherry"});
  // Setting the flag only declares that the items are in order. They are here, so the bisection
  // may rely on it: "bz" falls between "banana" and "cherry", at 2.
  sorted.Sorted = true;
  int index = -1;
  EXPECT_FALSE(sorted.FindPrefix("bz", index));
  EXPECT_EQ(index, 2);  // the insertion position
}

TEST(StrListTest, QuicksortOrderOfEqualItems) {
  // Keys b, a, b, a, b: worked through the partition steps by hand.
  TStrList list = ListOf({"b*1", "a*1", "b*2", "a*2", "b*3"});
  list.KeyCompare = true;
  list.Sort();
  EXPECT_TRUE(list.Sorted);
  // The sort is not stable: "a*2" comes before "a*1" although it was added later. A stable sort
  // would give a*1, a*2, b*1, b*2, b*3, so replacing the algorithm breaks this test even if the
  // keys come out in order.
  EXPECT_EQ(Items(list), (std::vector<std::string>{"a*2", "a*1", "b*3", "b*1", "b*2"}));

  TStrList descending = ListOf({"b*1", "a*1", "b*2", "a*2", "b*3"});
  descending.KeyCompare = true;
  descending.Ascending = false;
  descending.Sort();
  // Not the ascending result read backwards, which would begin b*2, b*1, b*3; equal items land
  // where the partition steps leave them.
  EXPECT_EQ(Items(descending), (std::vector<std::string>{"b*2", "b*3", "b*1", "a*2", "a*1"}));
}

TEST(StrListTest, SortOrdersManyItems) {
  TStrList list;
  for (int i = 0; i < 2000; ++i)
    list.Add(std::to_string((i * 7919) % 2000));
  list.CaseSensitive = true;
  list.Sort();
  for (int i = 1; i < list.Count(); ++i) {
    ASSERT_LE(list.Compare(list.Get(i - 1), list.Get(i)), 0) << i;
  }
  TStrList empty;
  empty.Sort();
  EXPECT_TRUE(empty.Sorted);
}

TEST(StrListTest, SortOrdersListsNearlyInOrder) {
  // A list in order but for one pair, or holding items equal under the comparison, is
  // sorted all the same.
  const std::vector<std::vector<std::string>> cases = {
      {"a", "b", "c", "e", "d"}, {"b", "a", "c", "d", "e"}, {"a", "c", "b", "d", "e"},
      {"e", "d", "c", "b", "a"}, {"a", "B", "b", "c", "d"}, {"a", "b", "c", "d", "A"},
  };
  for (const auto& items : cases) {
    for (const bool ascending : {true, false}) {
      SCOPED_TRACE(testing::Message() << items.back() << " " << ascending);
      TStrList list = ListOf(items);
      list.Ascending = ascending;
      list.Sort();
      for (int i = 1; i < list.Count(); ++i) {
        // Only neighbours are compared, not a fixed result, since the order among equal items such
        // as "B" and "b" is left open.
        const int c = list.Compare(list.Get(i - 1), list.Get(i));
        EXPECT_TRUE(ascending ? c <= 0 : c >= 0) << i;
      }
    }
  }
}

TEST(StrListTest, CustomSortPassesContextAndIndices) {
  TStrList list = ListOf({"ccc", "a", "bb", "dddd"});
  struct Lengths {
    const TStrList* list;
    int calls = 0;
  } context{&list};
  // The callback gets two indices, not strings, and reads the items through its context. The items
  // move during the sort, so an index means the position at the time of the call.
  list.CustomSort(
      [](void* raw, int i, int j) {
        auto& lengths = *static_cast<Lengths*>(raw);
        ++lengths.calls;
        return static_cast<int>(lengths.list->Get(i).size()) -
               static_cast<int>(lengths.list->Get(j).size());
      },
      &context);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "bb", "ccc", "dddd"}));
  EXPECT_TRUE(list.Sorted);
  EXPECT_GT(context.calls, 0);
  EXPECT_EQ(list.IndexCompareContext, &context);
}

TEST(StrListTest, SortByValue) {
  TStrBasic counts;
  counts.AddValue("w", 1);
  counts.AddValue("x", 3);
  counts.AddValue("y", 3);
  counts.Ascending = false;
  counts.SortByValue();
  // Ascending governs ties too: "x" and "y" both have 3, and in descending order "y" comes first.
  EXPECT_EQ(Items(counts), (std::vector<std::string>{"y", "x", "w"}));
  EXPECT_EQ(counts.GetValue(0), 3);
  EXPECT_EQ(counts.GetValue(2), 1);

  // Equal values fall back to the plain string order, never the key part.
  TStrBasic keyed;
  keyed.SetKeyCompare(true, '*');
  keyed.AddValue("k*b", 2);
  keyed.AddValue("K*a", 2);
  keyed.AddValue("k*c", 1);
  keyed.SortByValue();
  // "K*a" and "k*b" have the same value and, without case, the same key. The whole strings decide,
  // so "K*a" comes first.
  EXPECT_EQ(Items(keyed), (std::vector<std::string>{"k*c", "K*a", "k*b"}));
  // IncValue adds to the value: "k*c" now stands at 0 with 1, and 1 + 5 gives 6.
  keyed.IncValue(0, 5);
  EXPECT_EQ(keyed.GetValue(0), 6);
}

TEST(StrListTest, TextForms) {
  TStrList list;
  // The second argument drops lines that start with ";". Empty lines go either way, and a lone CR
  // ends a line here, unlike in files, where "y\rz" is read as "yz".
  list.AddText("x\r\n\r\n;c\ny\rz", true);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"x", "y", "z"}));
  list.Clear();
  list.AddText("x\r\n\r\n;c\ny\rz", false);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"x", ";c", "y", "z"}));
  list.Clear();
  list.AddText("a\n\rb\r\r\n  \n", false);  // LF CR ends two lines; no trimming
  EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "b", "  "}));

  TStrList withEmpty = ListOf({"a", ""});
  // Each item is followed by CR LF, so the empty item adds a bare line end. AddText would drop
  // that line, so a list with empty items does not survive the way through text.
  EXPECT_EQ(withEmpty.GetText(), "a\r\n\r\n");
  EXPECT_EQ(TStrList().GetText(), "");
}

TEST(StrListTest, SetTextKeepsTheTextsOrderAndTheFlags) {
  TStrList list = ListOf({"old"});
  list.Sorted = true;
  list.NoDuplicates = true;
  list.SetText("b\r\na\r\nb\r\n");
  // SetText replaces the old items but neither sorts nor refuses the second "b". The flags stay
  // on, so after it Sorted no longer proves that the items are in order.
  EXPECT_EQ(Items(list), (std::vector<std::string>{"b", "a", "b"}));
  EXPECT_TRUE(list.Sorted);
  EXPECT_TRUE(list.NoDuplicates);
}

TEST(StrListTest, PutClearsSortedAndFlagSettersNeverReorder) {
  TStrList list = ListOf({"b", "a"});
  list.SetSorted(true);
  list.SetAscending(false);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"b", "a"}));
  list.Put(0, "c");
  // A replaced item may break the order, so Put withdraws the claim instead of moving the item.
  EXPECT_FALSE(list.Sorted);
  EXPECT_EQ(list.Get(0), "c");
}

TEST(StrListTest, InsertAndDeleteKeepTheOtherItems) {
  TStrList list = ListOf({"a", "c"});
  list.Sorted = true;
  list.NoDuplicates = true;
  // The list goes from a, c to z, a, c; then index 3, equal to the count, appends "a"; then "b" at
  // 2 pushes "c" and that "a" back.
  list.Insert(-5, "z");  // ignores order and duplicates; negative means the front
  list.Insert(3, "a");
  list.Insert(2, "b");
  EXPECT_EQ(Items(list), (std::vector<std::string>{"z", "a", "b", "c", "a"}));
  list.Delete(0);
  list.Delete(3);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(StrListTest, CapacityGrowsAndShrinksBySteps) {
  TStrList list;
  std::vector<int> grown;
  for (int i = 0; i < 118; ++i) {
    list.Add("x");
    if (grown.empty() || grown.back() != list.Capacity())
      grown.push_back(list.Capacity());
  }
  // Steps of 4 up to 12, of 16 up to 76, then a quarter of the capacity rounded down: 76 + 19 = 95
  // and 95 + 23 = 118. The 118 items fill the last step exactly.
  EXPECT_EQ(grown, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));

  std::vector<std::pair<int, int>> shrunk;  // (count, capacity) after each change
  while (list.Count() > 0) {
    const int before = list.Capacity();
    list.Delete(list.Count() - 1);
    if (list.Capacity() != before)
      shrunk.emplace_back(list.Count(), list.Capacity());
  }
  // Deleting shrinks the storage twice, from 118 to 60 with 59 items left and from 60 to 28 with
  // 27 left. The emptied list still holds 28; Clear brings it to 0.
  EXPECT_EQ(shrunk, (std::vector<std::pair<int, int>>{{59, 60}, {27, 28}}));
  EXPECT_EQ(list.Capacity(), 28);
  list.Add("again");
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 0);
}

// Counts live instances, so ownership mistakes show as leaks or double frees.
struct TCounted : TStrObject {
  explicit TCounted(int* live) : live_(live) { ++*live_; }
  ~TCounted() override { --*live_; }
  int* live_;
};

TEST(StrListTest, ListOwnsItsObjects) {
  // Declared outside the inner block because the counted objects write to it from their
  // destructors; the last check runs after the list itself is gone.
  int live = 0;
  {
    TStrList list;
    list.AddObject("a", std::make_unique<TCounted>(&live));
    list.AddObject("b", std::make_unique<TCounted>(&live));
    list.Add("c");
    list.AddObject("d", std::make_unique<TCounted>(&live));
    EXPECT_EQ(live, 3);
    TStrObject* bObject = list.GetObject(1);
    list.Exchange(0, 1);
    EXPECT_EQ(list.Get(0), "b");
    // Exchange moves the object along with its string. Deleting index 0 therefore destroys the
    // object of "b" and leaves a, c, d, where "c" has none.
    EXPECT_EQ(list.GetObject(0), bObject);
    list.Delete(0);
    EXPECT_EQ(live, 2);
    EXPECT_EQ(list.GetObject(1), nullptr);
    // FreeItem destroys the object and empties the string but keeps the slot, unlike Delete.
    list.FreeItem(0);
    EXPECT_EQ(live, 1);
    EXPECT_EQ(list.Get(0), "");
  }
  EXPECT_EQ(live, 0);
}

// Overrides the three slots to show that the list's own operations go through them.
class TRecordingList : public TStrList {
 public:
  void Exchange(int i, int j) override {
    ++exchanges;
    TStrList::Exchange(i, j);
  }
  int Compare(std::string_view s1, std::string_view s2) const override {
    return static_cast<int>(s1.size()) - static_cast<int>(s2.size());
  }
  void FreeItem(int index) override {
    // Recorded before the base call, which empties the string.
    freed.push_back(Get(index));
    TStrList::FreeItem(index);
  }
  int exchanges = 0;
  std::vector<std::string> freed;
};

TEST(StrListTest, OverridableSlotsAreUsed) {
  TRecordingList list;
  list.Add("ccc");
  list.Add("a");
  list.AddObject("bb", std::make_unique<TStrObject>());
  list.AddObject("dddd", std::make_unique<TStrObject>());
  list.Sort();
  EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "bb", "ccc", "dddd"}));
  EXPECT_GT(list.exchanges, 0);
  // "xyz" is not in the list; it is found because the search compares through the override, which
  // looks at length alone.
  EXPECT_TRUE(list.Contains("xyz"));  // same length as "ccc"
  list.Delete(0);
  EXPECT_EQ(list.freed, (std::vector<std::string>{"a"}));
  list.freed.clear();
  list.Clear();  // only the items with objects, last first
  EXPECT_EQ(list.freed, (std::vector<std::string>{"dddd", "bb"}));
}

TEST(StrListTest, LoadFromFileTrimsAndSkips) {
  TTempDir dir;
  WriteBytes(dir / "Index.txt", "  a  \r\n;b\r\n\r\n   \r\nc");
  TStrList list = ListOf({"first"});
  // Loading adds to the items already there. A missing file or a folder adds nothing and raises no
  // error.
  list.LoadFromFile(dir / "Index.txt");
  EXPECT_EQ(Items(list), (std::vector<std::string>{"first", "a", "c"}));
  list.LoadFromFile(dir / "missing.txt");
  EXPECT_EQ(list.Count(), 3);
  list.LoadFromFile(dir.Path());  // a folder reads as nothing
  EXPECT_EQ(list.Count(), 3);
}

TEST(StrListTest, FileLineRules) {
  struct Case {
    std::string bytes;
    bool skipBlank;
    std::vector<std::string> lines;
  };
  // These are the rules of the raw load, which keeps blanks around the text. A final LF ends its
  // line without starting another, but "a\n\r" gives a second, empty line, as the dropped CR still
  // began one. The literal with byte 26 before "a" is written in two parts because the hex escape
  // would otherwise take in the "a".
  const std::vector<Case> cases = {
      {"a\r\nb\nc", false, {"a", "b", "c"}},
      {"a\r\n", false, {"a"}},
      {"y\rz\r\n", false, {"yz"}},  // a lone CR is dropped, the line goes on
      {"a\n\n  x \n\n", false, {"a", "", "  x ", ""}},
      {"a\n\n  x \n \t\n", true, {"a", "  x "}},
      {"a\nb\x1a\nc\n", false, {"a", "b"}},  // Ctrl+Z ends the file
      {"\x1a"
       "a",
       false,
       {}},
      {"a\n\r", false, {"a", ""}},
      {"", false, {}},
      {"\xC4\xE3\xBA\xC3\r\n", false, {"\xC4\xE3\xBA\xC3"}},
  };
  TTempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    WriteBytes(dir / "lines.txt", c.bytes);
    TStrList list;
    list.LoadRawFromFile(dir / "lines.txt", c.skipBlank);
    EXPECT_EQ(Items(list), c.lines);
  }
}

TEST(StrListTest, LoadIntoASortedDescendingListAddsInPlace) {
  TTempDir dir;
  WriteBytes(dir / "Index.txt", "tip_0001 : a\r\ntip_0003 : c\r\ntip_0002 : b\r\n");
  TStrBasic topics;
  topics.Sorted = true;
  topics.Ascending = false;
  topics.LoadFromFile(dir / "Index.txt");
  EXPECT_EQ(Items(topics),
            (std::vector<std::string>{"tip_0003 : c", "tip_0002 : b", "tip_0001 : a"}));
}

// Follows links and keeps only the permission bits, without the file type. If stat fails, the
// check reports it and the zeroed struct gives 0.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(StrListTest, SaveToFileWritesCrLfLinesAndKeepsPermissions) {
  TTempDir dir;
  const TStrList list = ListOf({"tip_0002 : b", "", "\xC4\xE3"});
  const std::string expected = "tip_0002 : b\r\n\r\n\xC4\xE3\r\n";

  list.SaveToFile(dir / "new.txt");
  EXPECT_EQ(ReadBytes(dir / "new.txt"), expected);
  // The umask can only be read by setting it, so it is set to 0 and put back at once. With a mask
  // of 022 the new file must have mode 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(ModeOf(dir / "new.txt"), 0666 & ~mask);

  for (const mode_t mode : {mode_t{0640}, mode_t{0444}, mode_t{0600}}) {
    SCOPED_TRACE(mode);
    const std::string path = dir / "Index.txt";
    WriteBytes(path, "old contents\r\n");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    list.SaveToFile(path);
    EXPECT_EQ(ReadBytes(path), expected);
    EXPECT_EQ(ModeOf(path), mode);
    // Makes the file writable again, or WriteBytes in the next round could not overwrite the one
    // left at 0444 unless run by root.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  }
  // The two entries are new.txt and Index.txt.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2)
      << "a temporary file is left behind";

  if (::geteuid() == 0) {  // only root can hand a file to another owner
    const std::string path = dir / "owned.txt";
    WriteBytes(path, "old\r\n");
    ASSERT_EQ(::chown(path.c_str(), 4321, 4322), 0);
    list.SaveToFile(path);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 4322u);
  }

  // A link is followed: the file it points to gets the text.
  WriteBytes(dir / "target.txt", "old\r\n");
  std::filesystem::create_symlink(dir / "target.txt", dir / "link.txt");
  list.SaveToFile(dir / "link.txt");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.txt"));
  EXPECT_EQ(ReadBytes(dir / "target.txt"), expected);

  // An empty list still makes its file, so a reader finds an empty one rather than none.
  TStrList().SaveToFile(dir / "empty.txt");
  EXPECT_TRUE(std::filesystem::exists(dir / "empty.txt"));
  EXPECT_EQ(ReadBytes(dir / "empty.txt"), "");
}

TEST(StrListTest, SaveToFileWritesEachItemOnOneLine) {
  // A line break would split an item, byte 26 would end the file for every later reader.
  TTempDir dir;
  const TStrList list =
      ListOf({"S_000003 : cut\x1a here", "S_000002 : a\r\nS_000009 : b", "S_000001 : last\n"});
  list.SaveToFile(dir / "Index.txt");
  TStrList read;
  read.LoadFromFile(dir / "Index.txt");
  // Byte 26, CR and LF each become one blank, hence the two blanks in "cut  here" and in "a
  // S_000009". The blank at the end of "last" does not show here because LoadFromFile trims its
  // lines.
  EXPECT_EQ(read.GetText(),
            "S_000003 : cut  here\r\nS_000002 : a  S_000009 : b\r\nS_000001 : last\r\n");
}

// The save fails with the file error the user is shown: the path and the system's reason.
void ExpectWriteError(const TStrList& list, const std::string& path, int systemError) {
  try {
    list.SaveToFile(path);
    ADD_FAILURE() << "no write error for " << path;
  } catch (const EStrListError&) {
    ADD_FAILURE() << "a write error is not an index error";
  } catch (const EFileError& error) {
    EXPECT_EQ(std::string(error.what()), "Writing file error!");
    EXPECT_EQ(error.Path(), path);
    EXPECT_EQ(error.SystemError(), systemError) << path;
  }
}

// Limits the size of files this process writes, like a nearly full disk, while in scope.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with EFBIG instead, so this comes before the limit is lowered, and
    // the destructor lifts the limit before it restores the handler.
    previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit is lowered: a process may raise it again up to the hard limit, while a
    // lowered hard limit could not be undone without privileges.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previousHandler_);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t previousHandler_;
};

TEST(StrListTest, FailedSaveKeepsTheOldFile) {
  TTempDir dir;
  const std::string path = dir / "Index.txt";
  const std::string old = "tip_0001 : every title of the group\r\n";
  WriteBytes(path, old);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  TStrList list;
  for (int i = 0; i < 100; ++i)
    list.Add("tip_" + std::to_string(i) + " : a longer title");

  {
    // The list needs 2490 bytes with its line ends, so the save breaks off after 16 at most. The
    // limit holds for the whole process, hence the short block.
    const TFileSizeLimit full(16);
    ExpectWriteError(list, path, EFBIG);
  }
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_EQ(ModeOf(path), 0640);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1)
      << "the temporary file is left behind";

  ExpectWriteError(list, dir / "no/such/folder/Index.txt", ENOENT);
  std::filesystem::create_directory(dir / "folder");
  ExpectWriteError(list, dir / "folder", EISDIR);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));

  if (::geteuid() != 0) {  // root writes into read-only folders anyway
    // The file itself stays writable at 0640; the save fails because it has to create a new file
    // in the folder. The folder gets its write permission back afterwards so that its entries can
    // be removed again.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
    ExpectWriteError(list, path, EACCES);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    EXPECT_EQ(ReadBytes(path), old);
  }
}

}  // namespace
}  // namespace brindle
