/*
 * Drives a search strip over a two-post knowledge base and checks when it starts a search, what it
 * tells the caller's timer and how it leaves the busy state. Searches are counted from the status
 * texts, and a finished long operation shows as true, then false, in the recorded notices. Nested
 * requests come from the front end's pending-events callback, which runs while a search is under
 * way.
 */
#include "search/search_strip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/group_home.h"
#include "support/scripted_frontend.h"
#include "util/files.h"

namespace brindle {
namespace {

using test::TGroupHome;
using test::TScriptedFrontEnd;

class SearchStrip : public ::testing::Test {
 protected:
  SearchStrip() {
    // The members are built before this body runs, so statuses from opening the knowledge base are
    // dropped and Searches() counts from zero.
    frontEnd.statuses.clear();
    frontEnd.onLongOperationChanged = [this] { searching.push_back(kb->Operations().Busy()); };
  }
  int Searches() const {
    int count = 0;
    for (const std::string& status : frontEnd.statuses)
      count += status == "Start search...";
    return count;
  }

  TGroupHome home;
  TScriptedFrontEnd frontEnd;
  // Members are built in declaration order: this initializer uses home and frontEnd, and strip
  // needs *kb, so the order must stay.
  std::unique_ptr<TKnowledgeBase> kb = [this] {
    home.AddPost("tip_0001", "Form create", "");
    home.AddPost("tip_0002", "Paint", "");
    return home.Open(frontEnd);
  }();
  // Whether a long operation ran, at each notice that one started or ended.
  std::vector<bool> searching;
  TSearchStrip strip{*kb, {std::chrono::milliseconds(0), 0}};
};

TEST_F(SearchStrip, BlankQueryShowsTheWholeList) {
  strip.GoSearch({"form"});
  EXPECT_TRUE(kb->TopicList.Filtered());
  strip.GoSearch({"   "});
  EXPECT_FALSE(kb->TopicList.Filtered());
  EXPECT_EQ(kb->TopicList.ViewRowCount(), 2);
  EXPECT_EQ(frontEnd.LastStatus(), "Total 2 topics.");
  EXPECT_EQ(Searches(), 1);
  // One start and one end for two calls: the blank query ran no long operation.
  EXPECT_EQ(searching, (std::vector<bool>{true, false}));
}

TEST_F(SearchStrip, AutoLocateDecisions) {
  // A trailing blank ("form ") searches at once and stops the timer; "abc" restarts it and asks a
  // running search to stop.
  const struct {
    const char* text;
    bool fullText;
    bool autoLocate;
    TTimerAction action;
    bool stopRequested;
    int searches;
  } cases[] = {
      {"abc", true, true, TTimerAction::Keep, false, 0},
      {"abc", false, false, TTimerAction::Keep, false, 0},
      {"abc", false, true, TTimerAction::Restart, true, 0},
      {"form ", false, true, TTimerAction::Stop, false, 1},  // the search clears the flag
      {"", false, true, TTimerAction::Stop, false, 0},
  };
  for (const auto& c : cases) {
    kb->Operations().Run(TOperationKind::Search, [] {});  // clears the flags
    frontEnd.statuses.clear();
    EXPECT_EQ(strip.TextChanged({c.text, c.fullText ? TSearchKind::FullText : TSearchKind::Titles},
                                c.autoLocate),
              c.action)
        << c.text;
    EXPECT_EQ(kb->Operations().Flags().StopRequested, c.stopRequested) << c.text;
    EXPECT_EQ(Searches(), c.searches) << c.text;
  }
}

// Typing while a search runs stops it; a second search never starts inside the first.
TEST_F(SearchStrip, BusyGuardDropsNestedRequests) {
  frontEnd.onPendingEvents = [&](int call) {
    if (call != 1)
      return;
    EXPECT_TRUE(strip.Busy());
    strip.GoSearch({"paint"});
    EXPECT_EQ(strip.TextChanged({"paint "}, true), TTimerAction::Stop);
    strip.CheckDuplicates();
  };
  strip.GoSearch({"form"});
  EXPECT_FALSE(strip.Busy());
  EXPECT_EQ(Searches(), 1);
  // Set by the nested TextChanged, and still set because no later operation ran to clear it.
  EXPECT_TRUE(kb->Operations().Flags().StopRequested);
  EXPECT_EQ(searching, (std::vector<bool>{true, false}));
}

TEST_F(SearchStrip, ErrorStillEndsTheBusyState) {
  test::WriteBytes(ProgramPath("MD5Data.dat"), std::string(40, '\x11'));
  EXPECT_THROW(strip.CheckDuplicates(), std::runtime_error);
  EXPECT_FALSE(strip.Busy());
  // The closing notice comes although the check threw.
  EXPECT_EQ(searching, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace brindle
