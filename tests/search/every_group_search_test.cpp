// The search of every group against its oracle: the search of each group alone, one after
// the other in the groups file's order.
#include "search/every_group_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "catalogue/index_source.h"
#include "catalogue/parking.h"
#include "catalogue/topic_entry.h"
#include "index/search_index.h"
#include "search/search_strip.h"
#include "support/group_home.h"
#include "support/scripted_frontend.h"
#include "support/temp_dir.h"
#include "util/strtools.h"

namespace brindle {
namespace {

using test::TGroupHome;
using test::TGroupSpec;
using test::TScriptedFrontEnd;

// Group 4 is parked; group 5 is a separator the menu shows and no search visits.
std::vector<TGroupSpec> Groups() {
  return {{"Delphi", "Delphi", ""}, {"C++", "Cpp", ""},     {"System", "Sys", "Sys"},
          {"Parked", "Parked", ""}, {"-", "Separator", ""}, {"Shared", "Shared", "Share"},
          {"Empty", "Empty", ""}};
}

// Words of the posts: ASCII in both cases, code words, GBK characters (two of them side by
// side hold the pair "\xA1\xB0" across their boundary), a four-byte character, bytes the code
// page leaves undefined, control bytes.
const std::vector<std::string> kWords = {
    "RAII",
    "raii",
    "Form",
    "create",
    "-print0",
    "find",
    "on paint",
    "\xB0\xA1",
    "\xB0\xA1\xB0",
    "\xA1\xB0",
    "\x95\x32\x82\x36",
    "\x81\x30\x81\x30",
    "\xff\xfe",
    "\x80",
    "\x1a",
    "\x1b[0m",
    "tab\there",
    "needle",
    "\"quoted\"",
    "x-y",
    std::string("\0nul", 4),
};

std::string RandomText(std::mt19937& random, int words) {
  std::string text;
  for (int w = 0; w < words; ++w) {
    const std::string& word = kWords[random() % kWords.size()];
    text += (w == 0 ? "" : (random() % 5 == 0 ? "\r\n" : " ")) + word;
  }
  return text;
}

// A title of one line: no line break, no byte 26, no NUL (Index.txt could not hold them).
std::string RandomTitle(std::mt19937& random) {
  std::string title;
  for (char c : RandomText(random, 3)) {
    if (c != '\r' && c != '\n' && c != '\x1a' && c != '\0')
      title += c;
  }
  return title;
}

class EveryGroupSearch : public ::testing::Test {
 protected:
  EveryGroupSearch() {
    std::mt19937 random(34);
    const int posts[] = {30, 30, 30, 100, 0, 30, 0};
    for (int g = 1; g <= 7; ++g) {
      for (int n = 1; n <= posts[g - 1]; ++n) {
        home.AddPost("C_" + ZeroPad(std::to_string(n), 6), RandomTitle(random),
                     RandomText(random, 1 + static_cast<int>(random() % 6)), g);
      }
    }
    frontEnd.yesNoAnswers = {true, true, true};
    kb = home.Open(frontEnd, 4);
    EXPECT_EQ(ParkCurrentGroup(*kb), TParkResult::Parked);
  }

  // The oracle: each searchable group made current and searched alone.
  std::vector<TGroupHit> GroupByGroup(const TSearchRequest& request) {
    std::vector<TGroupHit> hits;
    for (int g = 1; g <= kb->Catalogue.GroupCount(); ++g) {
      if (kb->Catalogue.Group(g).Name == "-")
        continue;
      kb->GroupItemClick(g);
      EXPECT_EQ(kb->Catalogue.CurrentGroup(), g);
      EXPECT_TRUE(SearchTopics(*kb, request, pacing));
      const TTopicEntries& entries = kb->TopicList.Entries();
      for (int i = 0; i < kb->TopicList.Hits().Count(); ++i) {
        const THit& hit = kb->TopicList.Hits()[i];
        const std::string_view entry = entries.Get(hit.TopicIndex);
        hits.push_back({g, entries.Count() - hit.TopicIndex, TopicPostName(entry),
                        TopicTitle(entry), hit.Mark});
      }
    }
    return hits;
  }

  TGroupHome home{Groups()};
  TScriptedFrontEnd frontEnd;
  std::unique_ptr<TKnowledgeBase> kb;
  TSearchPacing pacing{std::chrono::milliseconds(0), 1};
};

const char* const kQueries[] = {
    "raii",
    "RAII form",
    "\"on paint\"",
    "-\"on paint\" find",
    "-needle",
    "-x needle",
    "\"-print0\"",
    "'-print0'",
    "-\"-print0\" create",
    "\xA1\xB0",
    "\xB0\xA1\xB0",
    "\x95\x32\x82\x36",
    "\x81\x30",
    "\xff",
    "\x80 raii",
    "\x1b[0m",
    "\x1a",
    "\"quoted\"",
    "x-y",
    "C_000007",
    "-",
    "ab",
};

TEST_F(EveryGroupSearch, EqualsTheSearchesOfEachGroupInTheirOrder) {
  test::TTempDir cache;
  for (const bool indexed : {false, true}) {
    if (indexed) {
      kb->SearchIndexFolder = cache.Path();
      TGroupHits built;
      ASSERT_TRUE(SearchEveryGroup(
          *kb,
          {"needle", TSearchKind::FullText, TSearchScope::EveryGroup, TIndexPolicy::BuildMissing},
          built, pacing));
      for (int g : {1, 2, 3, 4, 6, 7})
        EXPECT_TRUE(TGroupSearchIndex(cache.Path(), IndexSourceOf(kb->Catalogue, g)).Ready()) << g;
    }
    for (const TSearchKind kind : {TSearchKind::Titles, TSearchKind::FullText}) {
      for (const char* query : kQueries) {
        SCOPED_TRACE(std::string(query) + (kind == TSearchKind::FullText ? " full" : " titles") +
                     (indexed ? " indexed" : ""));
        const TSearchRequest request{query, kind, TSearchScope::EveryGroup,
                                     TIndexPolicy::AsItStands};
        TGroupHits hits;
        ASSERT_TRUE(SearchEveryGroup(*kb, request, hits, pacing));
        EXPECT_EQ(hits.Hits(), GroupByGroup(request));
        TSearchRequest unindexed = request;
        unindexed.Index = TIndexPolicy::ReadEveryPost;
        TGroupHits read;
        SearchEveryGroup(*kb, unindexed, read, pacing);
        EXPECT_EQ(hits.Hits(), read.Hits());
      }
    }
  }
}

// The hits name their groups as they were searched; the status counts posts and groups.
TEST_F(EveryGroupSearch, HitsKnowTheirGroups) {
  home.AddPost("C_000031", "Only here: zebra", "", 2);
  home.AddPost("C_000031", "zebra too", "", 6);
  TGroupHits hits;
  ASSERT_TRUE(SearchEveryGroup(*kb, {"zebra", TSearchKind::Titles, TSearchScope::EveryGroup}, hits,
                               pacing));
  ASSERT_EQ(hits.Count(), 2);
  EXPECT_EQ(hits.Hits()[0], (TGroupHit{2, 31, "C_000031", "Only here: zebra", 1}));
  EXPECT_EQ(hits.GroupName(2), "C++");
  EXPECT_FALSE(hits.ReadOnly(2));
  EXPECT_EQ(hits.Hits()[1].Group, 6);
  EXPECT_TRUE(hits.ReadOnly(6));  // the sharing group
  EXPECT_TRUE(hits.ReadOnly(4));  // parked
  EXPECT_TRUE(hits.ReadOnly(3));  // "Sys"
  EXPECT_EQ(hits.GroupsWithHits(), 2);
  EXPECT_TRUE(frontEnd.LastStatus().starts_with("Search finished!  2 posts in 2 groups, "))
      << frontEnd.LastStatus();
  // The current group's list is left as it was.
  EXPECT_FALSE(kb->TopicList.Filtered());
}

// The hits found so far are shown as the search goes on, group after group.
TEST_F(EveryGroupSearch, HitsShowAsTheyAreFound) {
  TGroupHits hits;
  std::vector<int> shown;
  frontEnd.onTopicViewChanged = [&] { shown.push_back(hits.Count()); };
  ASSERT_TRUE(SearchEveryGroup(*kb, {"-zzzz", TSearchKind::FullText, TSearchScope::EveryGroup},
                               hits, pacing));
  // First the rows of the search before go, then the hits come group after group.
  ASSERT_GE(shown.size(), 6u);
  EXPECT_EQ(shown[0], 0);
  EXPECT_GT(shown[1], 0);
  EXPECT_LT(shown[1], hits.Count());
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  EXPECT_EQ(*std::max_element(shown.begin(), shown.end()), hits.Count());
}

// Stop and All during the search keep what was found so far; All shows the current group's
// whole list.
TEST_F(EveryGroupSearch, StopKeepsTheHitsSoFar) {
  TSearchStrip strip(*kb, pacing);
  int calls = 0;
  frontEnd.onPendingEvents = [&](int) {
    if (++calls == 40)
      strip.Stop();
  };
  strip.GoSearch({"-zzzz", TSearchKind::FullText, TSearchScope::EveryGroup});
  EXPECT_TRUE(strip.ShowsEveryGroup());
  EXPECT_GT(strip.GroupHits().Count(), 0);
  EXPECT_LT(strip.GroupHits().Count(), 220);

  calls = 0;
  frontEnd.onPendingEvents = [&](int) {
    if (++calls == 40)
      strip.ListAll();
  };
  strip.GoSearch({"-zzzz", TSearchKind::FullText, TSearchScope::EveryGroup});
  EXPECT_FALSE(strip.ShowsEveryGroup());
  EXPECT_EQ(strip.GroupHits().Count(), 0);
  EXPECT_FALSE(kb->TopicList.Filtered());
}

// A search of this group that finds nothing says where it looked, and what the other groups
// hold when counting it is cheap (titles; full text only with every other group's index).
TEST_F(EveryGroupSearch, NothingHereSaysWhereItLooked) {
  home.AddPost("C_000031", "zebra", "", 2);
  home.AddPost("C_000031", "zebra too", "", 6);
  TSearchStrip strip(*kb, pacing);
  const struct {
    TSearchKind kind;
    const char* query;
    bool indexed;
    const char* status;
  } cases[] = {
      {TSearchKind::Titles, "zebra", false,
       "Nothing here in Parked; other groups hold 2 posts for it (Ctrl+Shift+F searches every "
       "group)."},
      {TSearchKind::FullText, "zebra", false,
       "Nothing here in Parked. Ctrl+Shift+F searches every group."},
      {TSearchKind::FullText, "zebra", true,
       "Nothing here in Parked; other groups hold 2 posts for it (Ctrl+Shift+F searches every "
       "group)."},
      {TSearchKind::Titles, "qqqqq", false, "Nothing here in Parked, nor in any other group."},
  };
  test::TTempDir cache;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    if (c.indexed) {
      kb->SearchIndexFolder = cache.Path();
      strip.GoSearch({"zebra", c.kind, TSearchScope::EveryGroup, TIndexPolicy::BuildMissing});
    }
    strip.GoSearch({c.query, c.kind});
    EXPECT_EQ(frontEnd.LastStatus(), c.status);
  }
  // A search that finds something ends as before.
  strip.GoSearch({"C_000001"});
  EXPECT_TRUE(frontEnd.LastStatus().starts_with("Search finished!  1 results in topics"))
      << frontEnd.LastStatus();
}

}  // namespace
}  // namespace brindle
