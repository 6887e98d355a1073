#include "catalogue/topic_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "catalogue/topic_entry.h"
#include "kb_fixture.h"

namespace brindle::test {
namespace {

using ::testing::ElementsAre;

class TopicListTest : public TKbTest {
 protected:
  std::string Folder() const { return home / "g/"; }
  void WriteIndex(const std::string& text) { WriteBytes(Folder() + "Index.txt", text); }
  TTopicList Loaded() {
    TTopicList topics(frontEnd);
    topics.LoadFromIndexFile(Folder());
    return topics;
  }
  std::vector<std::string> Titles(const TTopicList& topics) {
    std::vector<std::string> titles;
    for (int row = 0; row < topics.ViewRowCount(); ++row) {
      const auto data = topics.TopicViewData(row);
      titles.push_back(data ? std::to_string(data->Number) + " " + std::string(data->Title) : "-");
    }
    return titles;
  }
};

TEST_F(TopicListTest, LoadsGreatestNameFirstAndNamesTheNextPost) {
  WriteIndex("tip_0009 : A\r\ntip_0010 : B\r\nC_000004 : C\r\n");
  TTopicList topics(frontEnd);
  topics.LoadFromIndexFile(Folder());
  EXPECT_THAT(Titles(topics), ElementsAre("3 B", "2 A", "1 C"));
  EXPECT_EQ(topics.NextPostName(), "tip_0011");
  EXPECT_EQ(frontEnd.LastStatus(), "Total 3 topics.");
}

TEST_F(TopicListTest, ConvertsAnOlderIndexInMemoryOnly) {
  const std::string older = "3 : Three\r\n12 : Twelve\r\n";
  WriteIndex(older);
  TTopicList topics(frontEnd);
  topics.LoadFromIndexFile(Folder());
  EXPECT_THAT(EntriesOf(topics.Entries()), ElementsAre("tip_0012 : Twelve", "tip_0003 : Three"));
  EXPECT_EQ(topics.NextPostName(), "tip_0013");
  EXPECT_EQ(ReadBytes(Folder() + "Index.txt"), older);
}

// A list mixing number-only names with longer ones converts the same way whatever the order
// of its lines, so a save (which writes it sorted) changes nothing at the next start. Decided
// by the first line, "3" first turned tip_0012 into tip_tip_0012, whose post does not exist.
TEST_F(TopicListTest, MixedOlderIndexConvertsWhateverItsOrder) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> loaded;
  } cases[] = {
      // The greatest name is a longer one: nothing is converted; "3" is read as tip_0003.
      {{"3 : Three", "tip_0012 : Twelve"}, {"tip_0012 : Twelve", "3 : Three"}},
      // The greatest name is a number: every entry is converted.
      {{"12345 : Long", "9 : Nine"}, {"tip_12345 : Long", "tip_0009 : Nine"}},
  };
  for (const Case& c : cases) {
    for (const bool reversed : {false, true}) {
      std::string text;
      for (size_t i = 0; i < c.lines.size(); ++i)
        text += c.lines[reversed ? c.lines.size() - 1 - i : i] + "\r\n";
      SCOPED_TRACE(text);
      WriteIndex(text);
      TTopicList topics = Loaded();  // the first load of a run keeps the file's order
      EXPECT_EQ(EntriesOf(topics.Entries()), c.loaded);
      topics.LoadFromIndexFile(Folder());  // a second one adds each line at its sorted place
      EXPECT_EQ(EntriesOf(topics.Entries()), c.loaded);
      topics.SaveTopicIndex(Lock());
      EXPECT_EQ(EntriesOf(Loaded().Entries()), c.loaded);
    }
  }
}

TEST_F(TopicListTest, OddIndexLines) {
  // Comments and blank lines are no entries; a colon inside a title stays; an empty title;
  // an older entry without a colon; a line of blanks.
  TTopicEntries older;
  older.Add("7");
  older.Add(":x");
  ConvertOldIndex(older);
  EXPECT_THAT(EntriesOf(older), ElementsAre("tip_0007 :", "tip_000x :"));

  WriteIndex("; comment\r\n\r\n   \r\nC_000002 : Why a:b fails\r\nC_000001 : \r\n");
  TTopicList topics(frontEnd);
  topics.LoadFromIndexFile(Folder());
  EXPECT_THAT(Titles(topics), ElementsAre("2 Why a:b fails", "1 "));
  topics.SaveTopicIndex(Lock());
  EXPECT_EQ(ReadBytes(Folder() + "Index.txt"), "C_000002 : Why a:b fails\r\nC_000001 :\r\n");
}

// The older form is a leading name (up to the first blank, trimmed) of at most 4 bytes, also
// when bytes that trimming removes stand among the first five.
TEST(ConvertOldIndexTest, OlderNamesAreShortLeadingNames) {
  const struct {
    const char* entry;
    const char* converted;
  } cases[] = {
      {"1234 : a", "tip_1234 : a"},
      {"12345 : a", "12345 : a"},
      {"C_000001 : a", "C_000001 : a"},
      {"123\x01 : a", "tip_0123 : a"},
      {"\x01"
       "1234 : a",
       "tip_1234 : a"},
      {"12\t45 : a", "12\t45 : a"},
      {"abcd\x01xyz : a", "abcd\x01xyz : a"},
      {"7", "tip_0007 :"},
      {"12345", "12345"},
  };
  for (const auto& c : cases) {
    TTopicEntries entries;
    entries.Add(c.entry);
    ConvertOldIndex(entries);
    EXPECT_EQ(entries.Get(0), c.converted) << c.entry;
  }
}

TEST_F(TopicListTest, NextPostNames) {
  struct Case {
    const char* index;
    const char* next;
  } cases[] = {
      {"", "C_000001"},
      {"C_000004 : C\r\n", "C_000005"},
      {"tip_9999 : a\r\ntip_0001 : b\r\n", "tip_10000"},
      {"TIP_0041 : upper case prefix\r\n", "tip_0042"},
      {"tip_abcd : no number\r\n", "tip_0001"},
      // A greatest name without a number form: the C_ form, first free number.
      {"S_000123 : downloaded\r\n", "C_000001"},
      // A short greatest name (the older number form) continues as "tip_".
      {"C_000001 : y\r\nzz : x\r\n", "tip_0001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    WriteIndex(c.index);
    EXPECT_EQ(Loaded().NextPostName(), c.next);
  }
}

TEST_F(TopicListTest, NextPostNameSkipsTakenNames) {
  // tip_9999 stays the greatest name as text, so tip_10000 comes again once it exists.
  WriteIndex("tip_9999 : a\r\ntip_10000 : b\r\n");
  WriteBytes(Folder() + "tip_10001.txt", "unlisted post file");
  EXPECT_EQ(Loaded().NextPostName(), "tip_10002");

  // A post file the index does not list is never replaced.
  WriteIndex("C_000004 : C\r\n");
  WriteBytes(Folder() + "C_000005.txt", "x");
  EXPECT_EQ(Loaded().NextPostName(), "C_000006");
}

TEST_F(TopicListTest, LaterLoadsGiveTheOrderOfSortedInsertion) {
  // Entries equal under the comparison (ASCII case ignored) must come out in the order that
  // taking the lines one by one at their sorted place, then sorting, gives.
  std::mt19937 random(7);
  const char* names[] = {"C_000001", "c_000001", "C_000002", "tip_0003", "TIP_0003", "C_000010"};
  const char* titles[] = {"a", "A", "b", ""};
  std::string index;
  TStrBasic expected;
  for (int i = 0; i < 300; ++i) {
    const std::string line = std::string(names[random() % 6]) + " : " + titles[random() % 4];
    index += line + "\r\n";
  }
  WriteIndex(index);

  TTopicList topics(frontEnd);
  topics.LoadFromIndexFile(Folder());  // first load: file order, then sorted
  topics.LoadFromIndexFile(Folder());  // later load

  expected.Sorted = true;
  expected.Ascending = false;
  expected.LoadFromFile(Folder() + "Index.txt");
  expected.Sort();
  EXPECT_EQ(EntriesOf(topics.Entries()), EntriesOf(expected));
}

TEST_F(TopicListTest, UpdateFindsTheWholePostName) {
  WriteIndex("tip_10000 : long\r\ntip_1000 : short\r\n");
  TTopicList topics = Loaded();
  topics.UpdateTopicEntry(Lock(), "tip_1000", "retitled");
  EXPECT_THAT(EntriesOf(topics.Entries()), ElementsAre("tip_10000 : long", "tip_1000 : retitled"));
  EXPECT_EQ(ReadBytes(Folder() + "Index.txt"), "tip_10000 : long\r\ntip_1000 : retitled\r\n");

  topics.UpdateTopicEntry(Lock(), "tip_0999", "new");
  EXPECT_EQ(topics.Entries().Count(), 3);
  EXPECT_EQ(topics.Entries().Get(2), "tip_0999 : new");
}

TEST_F(TopicListTest, RetitlingKeepsAFilteredView) {
  WriteIndex("tip_0003 : c\r\ntip_0002 : b\r\ntip_0001 : a\r\n");
  TTopicList topics = Loaded();
  topics.StartFilteredView();
  topics.AddHit(1, 1);
  topics.RefreshTopicView(false);
  topics.UpdateTopicEntry(Lock(), "tip_0002", "new title");
  ASSERT_TRUE(topics.Filtered());
  EXPECT_THAT(Titles(topics), ElementsAre("2 new title"));
  EXPECT_TRUE(topics.TopicViewData(0)->Marked);

  // An added post shows the whole list again.
  topics.AddTopicEntry(Lock(), "tip_0004", "d");
  EXPECT_FALSE(topics.Filtered());
  EXPECT_EQ(topics.ViewRowCount(), 4);
}

TEST_F(TopicListTest, DeletingInAFilteredViewKeepsTheOtherRows) {
  WriteIndex("tip_0004 : d\r\ntip_0003 : c\r\ntip_0002 : b\r\ntip_0001 : a\r\n");
  TTopicList topics = Loaded();
  topics.StartFilteredView();
  topics.AddHit(0, 1);
  topics.AddHit(2, 2);
  topics.AddHit(3, 1);
  EXPECT_TRUE(topics.DeleteTopicEntry(Lock(), "tip_0002"));
  EXPECT_THAT(Titles(topics), ElementsAre("3 d", "1 a"));

  for (const char* name : {"tip_0004", "tip_0003", "tip_0001"})
    EXPECT_TRUE(topics.DeleteTopicEntry(Lock(), name));
  EXPECT_FALSE(topics.DeleteTopicEntry(Lock(), "tip_0001"));
  EXPECT_EQ(ReadBytes(Folder() + "Index.txt"), "");
}

// Another program writes Index.txt between this list's changes: every change is made over
// the file as it is then, so nothing the other program listed is lost.
TEST_F(TopicListTest, ChangesAreMadeOverWhatAnotherWriterLeft) {
  WriteIndex("tip_0002 : b\r\ntip_0001 : a\r\n");
  TTopicList topics = Loaded();
  WriteIndex("tip_0003 : theirs\r\ntip_0002 : b\r\ntip_0001 : a\r\n");
  EXPECT_EQ(topics.NextPostName(), "tip_0003");  // not caught up yet
  topics.CatchUp();
  EXPECT_EQ(topics.NextPostName(), "tip_0004");
  topics.AddTopicEntry(Lock(), "tip_0004", "mine");
  WriteIndex("tip_0004 : mine\r\ntip_0003 : theirs\r\ntip_0001 : a\r\n");  // b deleted
  topics.UpdateTopicEntry(Lock(), "tip_0001", "retitled");
  EXPECT_EQ(ReadBytes(Folder() + "Index.txt"),
            "tip_0004 : mine\r\ntip_0003 : theirs\r\ntip_0001 : retitled\r\n");
  // An entry another program deleted is not there to delete.
  EXPECT_FALSE(topics.DeleteTopicEntry(Lock(), "tip_0002"));
}

TEST_F(TopicListTest, CatchingUpKeepsAFilteredViewByName) {
  WriteIndex("tip_0003 : c\r\ntip_0002 : b\r\ntip_0001 : a\r\n");
  TTopicList topics = Loaded();
  EXPECT_FALSE(topics.CatchUp());  // nothing changed: nothing read
  topics.StartFilteredView();
  topics.AddHit(2, 1);  // tip_0001
  topics.AddHit(1, 2);  // tip_0002
  topics.RefreshTopicView(false);
  // Another program adds two posts (every index shifts) and deletes tip_0002.
  WriteIndex("tip_0005 : e\r\ntip_0004 : d\r\ntip_0003 : c\r\ntip_0001 : a\r\n");
  EXPECT_TRUE(topics.CatchUp());
  ASSERT_TRUE(topics.Filtered());
  EXPECT_THAT(Titles(topics), ElementsAre("1 a"));
  EXPECT_EQ(topics.Hits()[0].Mark, 1);
  EXPECT_EQ(topics.Entries().Count(), 4);
}

TEST(HitListTest, RemoveHitDropsAndRenumbers) {
  THitList hits;
  hits.AddHit(3, 1);
  hits.AddHit(5, 2);
  hits.AddHit(8, 1);
  hits.RemoveHit(5);
  ASSERT_EQ(hits.Count(), 2);
  EXPECT_EQ(hits[0].TopicIndex, 3);
  EXPECT_EQ(hits[0].Mark, 1);
  EXPECT_EQ(hits[1].TopicIndex, 7);
  EXPECT_EQ(hits[1].Mark, 1);
}

TEST_F(TopicListTest, RowsPastTheEndShowNothing) {
  WriteIndex("C_000001 : a\r\n");
  TTopicList topics = Loaded();
  EXPECT_FALSE(topics.TopicViewData(1));
  EXPECT_FALSE(topics.TopicViewData(-1));
  topics.StartFilteredView();
  topics.AddHit(5, 1);
  EXPECT_FALSE(topics.TopicViewData(0));
  EXPECT_FALSE(topics.TopicViewData(1));
}

TEST(TopicEntryTest, Names) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {
      {"C:\\Posts\\Delphi\\tip_0012.txt", "tip_0012"},
      {"C:\\a\\b.c.txt", "b"},
      {"/home/u/Posts/C_000001.txt", "C_000001"},
      {"plain", "plain"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PostNameOf(c.path), c.name) << c.path;

  EXPECT_EQ(ExpandOldPostName("12"), "tip_0012");
  EXPECT_EQ(ExpandOldPostName("C_000001"), "C_000001");
  EXPECT_EQ(TopicPostName("  tip_0002 : title "), "tip_0002");
  EXPECT_EQ(TopicTitle("tip_0002 : "), "");
  EXPECT_EQ(TopicTitle("no colon here"), "no colon here");
}

// A title from outside (an import's list, a download, a typed title, a record) is listed on
// one plain line: no control byte of it stays in the entry, and the entry's title is the
// title as PlainTitle compares it.
TEST(TopicEntryTest, ControlBytesOfATitleBecomeBlanks) {
  const struct {
    std::string title;
    std::string entry;
  } cases[] = {
      {std::string("nul\0inside", 10), "C_000001 : nul inside"},
      {"esc\x1b[2Jclear", "C_000001 : esc [2Jclear"},
      {"line\r\nC_000002 : forged", "C_000001 : line  C_000002 : forged"},
      {"cut\x1ahere", "C_000001 : cut here"},
      {"tab\tbell\adel\x7f", "C_000001 : tab bell del"},
      {std::string("\0\x1b\r\n", 4), "C_000001 :"},
      {"\xb1\xea\xcc\xe2 \x81\x30\x81\x30", "C_000001 : \xb1\xea\xcc\xe2 \x81\x30\x81\x30"},
  };
  for (const auto& c : cases) {
    const std::string entry = MakeTopicEntry("C_000001", c.title);
    EXPECT_EQ(entry, c.entry) << testing::PrintToString(c.title);
    EXPECT_EQ(TopicTitle(entry), PlainTitle(c.title)) << testing::PrintToString(c.title);
  }
}

}  // namespace
}  // namespace brindle::test
