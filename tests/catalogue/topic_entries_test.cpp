#include "catalogue/topic_entries.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "index/folded_find.h"
#include "support/temp_dir.h"
#include "util/strlist.h"

namespace brindle::test {
namespace {

template <class List>
std::vector<std::string> Items(const List& list) {
  std::vector<std::string> items;
  for (int i = 0; i < list.Count(); ++i)
    items.emplace_back(list.Get(i));
  return items;
}

// The list TTopicEntries stands in for: a TStrBasic sorted greatest first, ASCII case ignored.
void MakeReference(TStrBasic& reference, bool sorted) {
  reference.Sorted = sorted;
  reference.Ascending = false;
}

// Index files with the awkward parts of real ones, one or two in each.
std::vector<std::string> AwkwardIndexFiles() {
  return {
      "",
      "C_000003 : c\r\nC_000001 : a\r\nC_000002 : b\r\n",  // unsorted
      "C_000001 : a\nC_000002 : b\r\nC_000003 : c",        // LF, CR LF, no final line break
      "C_000002 : same\r\nc_000002 : SAME\r\nc_000002 : same\r\nC_000002 : other\r\n",  // equal
      "12 : Twelve\r\n3 : Three\r\ntip_0012 : long\r\n",        // older short names
      "C_000002 : a : b : c\r\nC_000001 :\r\nC_000003 : \r\n",  // " : " in a title, empty titles
      "C_000002 : x\r\n\x1a"
      "C_000001 : after the end\r\n",  // byte 26 ends the file
      "C_000002 : \xB0\x61\xB0\x41 \x81\x7A\r\nC_000001 : \xD5\x5C\xB0\x40\r\n"
      "C_000003 : \xB0\x61\r\n",  // GBK characters whose second byte is ASCII
      "; comment\r\n\r\n   \r\n  C_000001 : padded  \r\n\tC_000002 : tab\r\n",
      "C_000001 : stray\rcr\r\nC_000002 : two\r\r\n",  // CRs that are no line end
      // a CR that is no line end after lines of earlier 64-byte blocks
      "C_000004 : a title of some length\r\nC_000003 : another title of some length\r\n"
      "C_000002 : and a third one of some length\r\nC_000001 : stray\rcr\r\n",
      "c_000010 : lower\r\nC_000010 : upper\r\nC_00001 : short\r\nC_0000100 : long\r\n",
  };
}

// Index files that a topic list must read exactly as TStrList reads them, in both loads: the
// first of a run (file order, then sorted) and a later one (each line at its sorted place).
TEST(TopicEntriesTest, ReadsAndWritesIndexFilesAsTheStringListDoes) {
  TTempDir dir;
  const std::string path = dir / "Index.txt";
  for (const std::string& file : AwkwardIndexFiles()) {
    for (const bool sorted : {false, true}) {
      SCOPED_TRACE(testing::Message() << "sorted " << sorted << ": " << file);
      WriteBytes(path, file);
      TStrBasic reference;
      MakeReference(reference, sorted);
      reference.LoadFromFile(path);
      TTopicEntries entries;
      entries.Sorted = sorted;
      entries.ReadFile(path);
      EXPECT_EQ(Items(entries), Items(reference));

      reference.Sort();
      entries.Sort();
      EXPECT_TRUE(entries.Sorted);
      ASSERT_EQ(Items(entries), Items(reference));
      EXPECT_EQ(entries.GetText(), reference.GetText());
      for (int i = 0; i < reference.Count(); ++i) {
        for (const size_t length : {size_t{1}, size_t{3}, size_t{8}, size_t{100}}) {
          const std::string prefix = reference.Get(i).substr(0, length);
          int expected = -2;
          int found = -2;
          EXPECT_EQ(entries.FindPrefix(prefix, found), reference.FindPrefix(prefix, expected));
          EXPECT_EQ(found, expected) << prefix;
        }
      }
      reference.SaveToFile(path);
      const std::string saved = ReadBytes(path);
      entries.SaveToFile(path);
      EXPECT_EQ(ReadBytes(path), saved);
    }
  }
}

// The scan of the file's bytes finds the entries a search of each entry finds: in file order,
// sorted (unsorted files then leave file order) and with an entry added.
TEST(TopicEntriesTest, EntriesHoldingIsTheSearchOfEachEntry) {
  const std::vector<std::string> needles = {
      "c",      "c_0000",       "same",         "a : b", " : ",
      ":",      "\r\nc",        "e\r",          "\n",    " ",
      "twelve", "\xb0\x61",     "\x61",         "a\xb0", "\x5c",
      "\x1a",   "after",        "padded  ",     "tab",   "comment",
      "o",      "c_000002 : x", "c_000003 : c", ""};
  TTempDir dir;
  const std::string path = dir / "Index.txt";
  for (const std::string& file : AwkwardIndexFiles()) {
    WriteBytes(path, file);
    TTopicEntries entries;
    entries.ReadFile(path);
    for (const int stage : {0, 1, 2}) {
      if (stage == 1)
        entries.Sort();
      if (stage == 2)
        entries.Add("c_000005 : Added entry");
      for (const std::string& needle : needles) {
        SCOPED_TRACE(testing::Message() << "stage " << stage << ", " << needle << " in " << file);
        std::vector<uint8_t> expected;
        for (int i = 0; i < entries.Count(); ++i)
          expected.push_back(FindFolded(entries.Get(i), needle) != std::string_view::npos);
        EXPECT_EQ(entries.EntriesHolding(needle), expected);
      }
    }
  }
}

TEST(TopicEntriesTest, MissingFileAndBadIndices) {
  TTempDir dir;
  TTopicEntries entries;
  entries.Add("C_000001 : a");
  entries.ReadFile(dir / "missing.txt");
  EXPECT_EQ(entries.Count(), 0);
  for (const int index : {-1, 0}) {
    EXPECT_THROW(entries.Get(index), EStrListError);
    EXPECT_THROW(entries.Put(index, "x"), EStrListError);
    EXPECT_THROW(entries.Delete(index), EStrListError);
  }
  int found = 0;
  EXPECT_FALSE(entries.FindPrefix("C", found));
  EXPECT_EQ(found, -1);
}

// Views handed out earlier stay valid while the list changes, and after the list moves.
TEST(TopicEntriesTest, ViewsOutliveChangesUntilTheNextRead) {
  TTempDir dir;
  WriteBytes(dir / "Index.txt", "C_1 : a\r\n");  // shorter than a string's own buffer
  TTopicEntries entries;
  entries.ReadFile(dir / "Index.txt");
  entries.Sort();
  const std::string_view read = entries.Get(0);
  entries.Add("C_2 : b");
  const std::string_view added = entries.Get(0);
  entries.Put(0, "C_2 : retitled");
  entries.Delete(1);
  const TTopicEntries moved = std::move(entries);
  EXPECT_EQ(read, "C_1 : a");
  EXPECT_EQ(added, "C_2 : b");
  EXPECT_EQ(moved.Get(0), "C_2 : retitled");
}

// A list read from a large file grows past what was read and shrinks again with every entry
// where it belongs.
TEST(TopicEntriesTest, LargeListKeepsItsEntriesThroughChanges) {
  constexpr int kEntries = 70000;
  const auto entry = [](int n) {
    std::string number = std::to_string(n);
    return "C_" + std::string(6 - number.size(), '0') + number + " : title " + number;
  };
  std::string file;
  for (int n = kEntries; n >= 1; --n)
    file += entry(n) + "\r\n";
  TTempDir dir;
  WriteBytes(dir / "Index.txt", file);
  TTopicEntries entries;
  entries.Sorted = true;
  entries.ReadFile(dir / "Index.txt");
  entries.Sort();
  EXPECT_EQ(entries.Add(entry(kEntries + 1)), 0);
  EXPECT_EQ(entries.Add(entry(0)), kEntries + 1);
  entries.Delete(1);
  ASSERT_EQ(entries.Count(), kEntries + 1);
  for (int i = 0; i < entries.Count(); ++i) {
    const int n = i == 0 ? kEntries + 1 : kEntries - i;
    ASSERT_EQ(entries.Get(i), entry(n)) << i;
  }
}

// Random changes give the same list as a TStrBasic given the same changes.
TEST(TopicEntriesTest, RandomChangesMatchTheStringList) {
  std::mt19937 random(25);
  const char* names[] = {"C_000001", "c_000001", "C_000002", "tip_0003", "TIP_0003", "12", "C_1"};
  const char* titles[] = {"a", "A", "b : c", "", "\xB0\x61"};
  const auto entry = [&] {
    return std::string(names[random() % 7]) + " : " + titles[random() % 5];
  };
  for (int round = 0; round < 20; ++round) {
    TStrBasic reference;
    MakeReference(reference, round % 2 == 0);
    TTopicEntries entries;
    entries.Sorted = reference.Sorted;
    for (int step = 0; step < 200; ++step) {
      const unsigned what = random() % 10;
      if (what < 5) {
        const std::string added = entry();
        EXPECT_EQ(entries.Add(added), reference.Add(added));
      } else if (what < 7 && reference.Count() > 0) {
        const int at = static_cast<int>(random() % static_cast<unsigned>(reference.Count()));
        const std::string put = entry();
        reference.Put(at, put);
        entries.Put(at, put);
      } else if (what < 8 && reference.Count() > 0) {
        const int at = static_cast<int>(random() % static_cast<unsigned>(reference.Count()));
        reference.Delete(at);
        entries.Delete(at);
      } else if (what < 9) {
        reference.Sort();
        entries.Sort();
      } else {
        const std::string prefix = entry().substr(0, random() % 12);
        int expected = -2;
        int found = -2;
        EXPECT_EQ(entries.ContainsPrefix(prefix), reference.ContainsPrefix(prefix));
        EXPECT_EQ(entries.FindPrefix(prefix, found), reference.FindPrefix(prefix, expected));
        EXPECT_EQ(found, expected);
      }
      EXPECT_EQ(entries.Sorted, reference.Sorted);
      ASSERT_EQ(Items(entries), Items(reference)) << "round " << round << ", step " << step;
    }
  }
}

// A large list sorted again after a few of its entries changed (renamed, retitled, one made
// equal to another, in any letter case) is in the string list's order, equal entries in its
// quicksort's order included; so is one far from order.
TEST(TopicEntriesTest, SortAfterChangesMatchesTheStringList) {
  std::mt19937 random(36);
  const auto name = [&] {
    return std::string(random() % 2 ? "C_" : "c_") + std::to_string(100000 + random() % 5000);
  };
  for (const int changes : {1, 2, 7, 40, 300, 3000}) {
    for (int round = 0; round < 4; ++round) {
      TStrBasic reference;
      MakeReference(reference, false);
      TTopicEntries entries;
      for (int i = 0; i < 3000; ++i) {
        const std::string line = name() + " : title " + std::to_string(i);
        reference.Add(line);
        entries.Add(line);
      }
      reference.Sort();
      entries.Sort();
      for (int c = 0; c < changes; ++c) {
        const int at = static_cast<int>(random() % 3000);
        const int other = static_cast<int>(random() % 3000);
        const std::string line = random() % 4 == 0 ? std::string(entries.Get(other))
                                                   : name() + " : changed " + std::to_string(c);
        reference.Put(at, line);
        entries.Put(at, line);
      }
      reference.Sort();
      entries.Sort();
      ASSERT_EQ(Items(entries), Items(reference)) << changes << " changes, round " << round;
    }
  }
}

}  // namespace
}  // namespace brindle::test
