#include "search/topic_search.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "catalogue/knowledge_base.h"
#include "catalogue/post_operations.h"
#include "index/query.h"
#include "support/group_home.h"
#include "support/scripted_frontend.h"
#include "util/strtools.h"

namespace brindle {
namespace {

using test::HitTexts;
using test::TGroupHome;
using test::TScriptedFrontEnd;

// Entries come greatest name first: tip_0004 is index 0, tip_0001 index 3.
class TopicSearch : public ::testing::Test {
 protected:
  TopicSearch() {
    home.AddPost("tip_0001", "How to CREATE a Form", "body one");
    home.AddPost("tip_0002", "OnPaint of a form", "nothing about it");
    home.AddPost("tip_0003", "Taskbar", "hide the taskbar button with a Form style");
    home.AddPost("tip_0004", "Threads", "create a thread");
  }
  TGroupHome home;
  TScriptedFrontEnd frontEnd;
};

TEST_F(TopicSearch, TitlesThenTextsInListOrder) {
  const auto kb = home.Open(frontEnd);
  const struct {
    const char* query;
    bool fullText;
    std::vector<std::string> hits;
    const char* summary;
  } cases[] = {
      {"form create", false, {"3:1"}, "Search finished!  1 results in topics"},
      {"\"form create\"", false, {}, "Search finished!  0 results in topics"},
      {"-paint form", false, {"3:1"}, "Search finished!  1 results in topics"},
      {"tip_0002", false, {"2:1"}, "Search finished!  1 results in topics"},
      {"form",
       true,
       {"1:2", "2:1", "3:1"},
       "Search finished!  2 results in topics,  1 results in files."},
      {"create",
       true,
       {"0:2", "3:1"},
       "Search finished!  1 results in topics,  1 results in files."},
  };
  for (const auto& c : cases) {
    SearchTopics(*kb, {c.query, c.fullText ? TSearchKind::FullText : TSearchKind::Titles});
    EXPECT_EQ(HitTexts(*kb), c.hits) << c.query;
    EXPECT_TRUE(kb->TopicList.Filtered());
    EXPECT_EQ(kb->TopicList.ViewRowCount(), static_cast<int>(c.hits.size()));
    EXPECT_TRUE(std::regex_match(frontEnd.LastStatus(),
                                 std::regex(std::string(c.summary) + ", time spent: \\d+s")))
        << frontEnd.LastStatus();
  }
}

TEST_F(TopicSearch, MissingOrBinaryPostsAreTexts) {
  test::WriteBytes(home.GroupFolder() + "tip_0001.txt", std::string("\0\xff needle\0", 11));
  std::remove((home.GroupFolder() + "tip_0002.txt").c_str());
  const auto kb = home.Open(frontEnd);
  SearchTopics(*kb, {"needle", TSearchKind::FullText});
  EXPECT_EQ(HitTexts(*kb), std::vector<std::string>{"3:2"});
  // A missing post is an empty text, which an excluded word alone matches.
  SearchTopics(*kb, {"-onpaint", TSearchKind::FullText}, {std::chrono::milliseconds(0), 0});
  EXPECT_EQ(HitTexts(*kb), (std::vector<std::string>{"0:1", "1:1", "2:2", "3:1"}));
}

TEST_F(TopicSearch, LargePostIsSearchedWhole) {
  std::string big(50 * 1024 * 1024, 'x');
  big += " needle";
  test::WriteBytes(home.GroupFolder() + "tip_0002.txt", big);
  const auto kb = home.Open(frontEnd);
  SearchTopics(*kb, {"NEEDLE", TSearchKind::FullText});
  EXPECT_EQ(HitTexts(*kb), std::vector<std::string>{"2:2"});
}

// Progress shows when the loop reaches a new thousand of entries: with the post texts it
// visits every entry, else only those whose titles match (C_000700, C_001400 and C_002100 are
// entries 1800, 1100 and 400).
TEST(TopicSearchProgress, StatusAtEachNewThousandOfEntries) {
  TGroupHome home;
  std::string index;
  for (int i = 1; i <= 2500; ++i)
    index += "C_" + ZeroPad(std::to_string(i), 6) + (i % 700 == 0 ? " : needle\r\n" : " : t\r\n");
  test::WriteBytes(home.GroupFolder() + "Index.txt", index);
  TScriptedFrontEnd frontEnd;
  const auto kb = home.Open(frontEnd);
  const struct {
    const char* query;
    bool fullText;
    std::vector<std::string> progress;
  } cases[] = {
      {"zzz",
       true,
       {"Searching (0/2500) ...", "Searching (1000/2500) ...", "Searching (2000/2500) ..."}},
      {"needle", false, {"Searching (400/2500) ...", "Searching (1100/2500) ..."}},
      {"zzz", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    frontEnd.statuses.clear();
    SearchTopics(*kb, {c.query, c.fullText ? TSearchKind::FullText : TSearchKind::Titles});
    ASSERT_EQ(frontEnd.statuses.size(), c.progress.size() + 2);
    EXPECT_EQ(frontEnd.statuses.front(), "Start search...");
    EXPECT_EQ(std::vector<std::string>(frontEnd.statuses.begin() + 1, frontEnd.statuses.end() - 1),
              c.progress);
    EXPECT_TRUE(frontEnd.statuses.back().starts_with("Search finished!  "))
        << frontEnd.statuses.back();
  }
}

// Stop keeps the hits found so far; All shows the whole list. Both end the loop at the next
// entry it visits: with the post texts every entry, else only the entries whose titles match.
TEST_F(TopicSearch, StopAndShowAllMidRun) {
  const auto kb = home.Open(frontEnd);
  const struct {
    bool fullText;
    int stopAtCall;  // the events of the entry the loop visits in this turn end it
    std::vector<std::string> hits;
  } cases[] = {
      // Title hits at entries 2 and 3: the loop ends after entry 2.
      {false, 1, {"2:1"}},
      // Entries 0 and 1 were looked at (1 holds "form" in its text), 2 and 3 were not.
      {true, 2, {"1:2"}},
  };
  for (const auto& c : cases) {
    for (const bool stop : {true, false}) {
      SCOPED_TRACE(testing::Message() << "full text " << c.fullText << ", stop " << stop);
      frontEnd.pendingEventCalls = 0;
      frontEnd.onPendingEvents = [&](int call) {
        if (call != c.stopAtCall)
          return;
        if (stop) {
          kb->Operations().RequestStop();
        } else {
          kb->Operations().RequestListAll();
        }
      };
      SearchTopics(*kb, {"form", c.fullText ? TSearchKind::FullText : TSearchKind::Titles},
                   {std::chrono::milliseconds(0), 0});
      EXPECT_EQ(HitTexts(*kb), c.hits);
      EXPECT_EQ(kb->TopicList.Filtered(), stop);
      EXPECT_EQ(kb->TopicList.ViewRowCount(), stop ? static_cast<int>(c.hits.size()) : 4);
    }
  }
}

// The post names and marks the filtered view shows, row by row.
std::vector<std::string> ShownHits(const TKnowledgeBase& kb) {
  std::vector<std::string> rows;
  for (int row = 0; row < kb.TopicList.ViewRowCount(); ++row) {
    const auto shown = kb.TopicList.TopicViewData(row);
    rows.push_back(shown ? std::string(shown->PostName) + (shown->Marked ? "*" : "") : "?");
  }
  return rows;
}

// A post deleted while the search lets events run: every row still names a post that holds
// the word, and the deleted post is not among them, whether it was behind the loop, already a
// hit, or still ahead of it; with the posts read ahead or one by one.
TEST(TopicSearchListChanges, DeleteDuringSearchKeepsRowsOnTheirPosts) {
  const struct {
    const char* deleted;
    std::vector<std::string> rows;
  } cases[] = {
      {"tip_0011", {"tip_0012*", "tip_0010*", "tip_0008*", "tip_0006*", "tip_0004*", "tip_0002*"}},
      {"tip_0012", {"tip_0010*", "tip_0008*", "tip_0006*", "tip_0004*", "tip_0002*"}},
      {"tip_0004", {"tip_0012*", "tip_0010*", "tip_0008*", "tip_0006*", "tip_0002*"}},
  };
  for (const auto& c : cases) {
    for (const int readers : {0, 1}) {
      TGroupHome home;
      for (int n = 1; n <= 12; ++n) {
        const std::string name = "tip_" + ZeroPad(std::to_string(n), 4);
        home.AddPost(name, "post " + std::to_string(n), n % 2 == 0 ? "a needle here" : "hay");
      }
      TScriptedFrontEnd frontEnd;
      const auto kb = home.Open(frontEnd);
      bool deleted = false;
      frontEnd.onPendingEvents = [&](int) {
        if (deleted || kb->TopicList.Hits().Count() == 0)
          return;
        deleted = true;
        frontEnd.yesNoAnswers.push_back(true);
        ASSERT_TRUE(DeletePost(*kb, c.deleted));
      };
      SearchTopics(*kb, {"needle", TSearchKind::FullText}, {std::chrono::milliseconds(0), readers});
      EXPECT_TRUE(deleted);
      EXPECT_EQ(ShownHits(*kb), c.rows) << c.deleted << ", readers " << readers;
      EXPECT_EQ(kb->TopicList.Entries().Count(), 11);
    }
  }
}

// A post added while the search lets events run shows the whole list again, as "All" does;
// the search ends there instead of marking rows of a list it no longer shows.
TEST_F(TopicSearch, NewPostDuringSearchShowsWholeList) {
  const auto kb = home.Open(frontEnd);
  frontEnd.onPendingEvents = [&](int call) {
    if (call == 1)
      kb->TopicList.UpdateTopicEntry(kb->LockForWriting(), kb->TopicList.NextPostName(),
                                     "form new");
  };
  SearchTopics(*kb, {"form", TSearchKind::FullText}, {std::chrono::milliseconds(0), 0});
  EXPECT_FALSE(kb->TopicList.Filtered());
  EXPECT_EQ(kb->TopicList.ViewRowCount(), 5);
  EXPECT_EQ(kb->TopicList.Hits().Count(), 0);
}

// GBK: B0A1 B0A2 are two characters; the query A1 B0 spans their boundary.
TEST(TopicSearchCodePage, OnlySysGroupsMatchAcrossCharacters) {
  TGroupHome home({{"Sys", "SysPosts", "sys"}, {"Plain", "Plain", ""}});
  home.AddPost("tip_0001", "\xB0\xA1\xB0\xA2", "", 1);
  home.AddPost("tip_0001", "\xB0\xA1\xB0\xA2", "", 2);
  TScriptedFrontEnd frontEnd;
  for (const int group : {1, 2}) {
    const auto kb = home.Open(frontEnd, group);
    SearchTopics(*kb, {"\xA1\xB0"});
    EXPECT_EQ(kb->TopicList.Hits().Count(), group == 1 ? 1 : 0) << "group " << group;
  }
}

// A titles-only search finds first the entries holding the query's longest required word:
// the hits are the entries that match the whole query, in a list read in file order (one scan
// of the file's bytes) and in one whose entries were converted from older names.
TEST(TopicSearchTitles, HitsAreTheEntriesMatchingTheQuery) {
  const std::vector<std::string> indexes = {
      "C_000009 : Form in a form\r\nC_000001 : FORM : a form\nC_000005 : \xB0\x61\xB0\x41 form\r\n"
      "; form comment\r\nC_000003 :\r\nc_000009 : form in a FORM\r\nC_000004 : paint\x1a form",
      "12 : Form twelve\r\n3 : paint the form\r\n7 :\r\n",
  };
  const std::vector<std::string> queries = {
      "form",     "FORM a",      "form -paint",     "-form", "\x61",  "\xB0\x61",  "a form",
      "c_000009", "\"form in\"", "tip_0012 twelve", ": a",   "9 : f", "form -form"};
  for (const std::string& index : indexes) {
    TGroupHome home({{"Sys", "SysPosts", "sys"}, {"Plain", "Plain", ""}});
    for (const int group : {1, 2}) {
      test::WriteBytes(home.GroupFolder(group) + "Index.txt", index);
      TScriptedFrontEnd frontEnd;
      const auto kb = home.Open(frontEnd, group);
      const TTopicEntries& entries = kb->TopicList.Entries();
      for (const std::string& query : queries) {
        SCOPED_TRACE(testing::Message() << "group " << group << ", " << query << " in " << index);
        std::vector<int> expected;
        for (int i = 0; i < entries.Count(); ++i) {
          if (MatchesQuery(query, entries.Get(i), !kb->Catalogue.IsSysGroup()))
            expected.push_back(i);
        }
        SearchTopics(*kb, {query});
        std::vector<int> hits;
        for (int i = 0; i < kb->TopicList.Hits().Count(); ++i) {
          EXPECT_EQ(kb->TopicList.Hits()[i].Mark, 1);
          hits.push_back(kb->TopicList.Hits()[i].TopicIndex);
        }
        EXPECT_EQ(hits, expected);
      }
    }
  }
}

}  // namespace
}  // namespace brindle
