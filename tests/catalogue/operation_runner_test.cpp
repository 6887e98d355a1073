/*
 * Checks how the knowledge base's operation runner admits, stops and ends work. Foreground work is
 * a callback passed to Run, so a test looks at the runner's state from inside the callback and
 * again once Run has returned. Background work is instead held by a handle from StartBackground
 * and lasts until that handle is released. The fixture records the busy state at each front end
 * notice, which shows that a run announces its start and its end once.
 */
#include "catalogue/operation_runner.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/group_home.h"
#include "support/scripted_frontend.h"

namespace brindle {
namespace {

using test::TGroupHome;
using test::TScriptedFrontEnd;

class OperationRunner : public ::testing::Test {
 protected:
  // The member initialisers run before this body, so the knowledge base is already open when the
  // three posts are added.
  OperationRunner() {
    for (const char* name : {"tip_0001", "tip_0002", "tip_0003"})
      home.AddPost(name, name, "text");
    frontEnd.onLongOperationChanged = [this] { busyNotices.push_back(operations().Busy()); };
  }
  TOperationRunner& operations() { return kb->Operations(); }

  TGroupHome home;
  TScriptedFrontEnd frontEnd;
  // Declared after home and frontEnd because its initialiser uses both; it is also destroyed
  // before them.
  std::unique_ptr<TKnowledgeBase> kb = home.Open(frontEnd);
  std::vector<bool> busyNotices;
};

TEST_F(OperationRunner, AnOperationStartsWithCleanFlagsAndEndsSettled) {
  // Both requests are made while nothing runs. Run must drop them: a leftover stop would end the
  // search at once, and a leftover list-all would replace its hits with the whole list.
  operations().RequestStop();
  operations().RequestListAll();
  bool ran = false;
  EXPECT_TRUE(operations().Run(TOperationKind::Search, [&] {
    ran = true;
    EXPECT_FALSE(operations().Stopping());
    EXPECT_EQ(operations().Running(), TOperationKind::Search);
    kb->TopicList.StartFilteredView();
    kb->TopicList.AddHit(1, 1);
    operations().SetProgress(1, 3);
  }));
  EXPECT_TRUE(ran);
  EXPECT_FALSE(operations().Busy());
  EXPECT_EQ(operations().Progress().total, 0);
  EXPECT_EQ(busyNotices, (std::vector<bool>{true, false}));
  // The hits stay shown.
  EXPECT_TRUE(kb->TopicList.Filtered());
  EXPECT_EQ(kb->TopicList.ViewRowCount(), 1);
}

TEST_F(OperationRunner, AllOrAGroupChangeDuringAnOperationShowsTheWholeList) {
  operations().Run(TOperationKind::DuplicateCheck, [&] {
    kb->TopicList.StartFilteredView();
    kb->TopicList.AddHit(0, 1);
    // Choosing a group mid-run asks the operation to stop, and the one hit gives way to all three
    // posts once it ends.
    kb->GroupItemClick(1);
    EXPECT_TRUE(operations().Stopping());
  });
  EXPECT_FALSE(kb->TopicList.Filtered());
  EXPECT_EQ(kb->TopicList.ViewRowCount(), 3);
}

TEST_F(OperationRunner, AnOperationThatThrowsStillEnds) {
  EXPECT_THROW(operations().Run(TOperationKind::Import, [] { throw std::runtime_error("x"); }),
               std::runtime_error);
  EXPECT_FALSE(operations().Busy());
  EXPECT_EQ(busyNotices, (std::vector<bool>{true, false}));
  // Succeeds only if the exception released the runner.
  EXPECT_TRUE(operations().Run(TOperationKind::Import, [] {}));
}

TEST_F(OperationRunner, ASecondOperationIsRefusedAndNamesTheRunningOne) {
  operations().Run(TOperationKind::Park, [&] {
    bool nestedRan = false;
    EXPECT_FALSE(operations().Run(TOperationKind::Search, [&] { nestedRan = true; }));
    EXPECT_FALSE(nestedRan);
    EXPECT_FALSE(operations().MayStart());
    EXPECT_EQ(frontEnd.LastStatus(),
              "Parking is running: wait until it has finished, or press Stop.");
    EXPECT_EQ(operations().Running(), TOperationKind::Park);
  });
  // The refused inner run adds no notices of its own.
  EXPECT_EQ(busyNotices, (std::vector<bool>{true, false}));
}

TEST_F(OperationRunner, TheProgramsEndStopsTheRunningOperation) {
  operations().Run(TOperationKind::Upload, [&] {
    EXPECT_FALSE(operations().StopRequested());
    frontEnd.RequestEnd();
    EXPECT_TRUE(operations().StopRequested());
    EXPECT_TRUE(operations().Stopping());
  });
}

TEST_F(OperationRunner, BackgroundOperationsHoldOneSlotPerKind) {
  int buildStops = 0;
  auto build = operations().StartBackground(TOperationKind::IndexBuild, [&] { ++buildStops; });
  ASSERT_TRUE(build);
  EXPECT_FALSE(operations().StartBackground(TOperationKind::IndexBuild, {}));
  auto check = operations().StartBackground(TOperationKind::IndexCheck, {});
  ASSERT_TRUE(check);
  EXPECT_FALSE(operations().StartBackground(TOperationKind::IndexCheck, {}));
  EXPECT_THROW(operations().StartBackground(TOperationKind::Search, {}), std::logic_error);

  // The user goes on working meanwhile; Stop reaches the build only while nothing else runs.
  EXPECT_FALSE(operations().Busy());
  EXPECT_TRUE(operations().Stoppable());
  // Stop goes to the foreground search here, so the build's callback is not called until the next
  // Stop, when the search has ended.
  EXPECT_TRUE(operations().Run(TOperationKind::Search, [&] { operations().Stop(); }));
  EXPECT_EQ(buildStops, 0);
  operations().Stop();
  EXPECT_EQ(buildStops, 1);

  // Releasing the handle frees the slot for its kind, which lets the last line start a new build.
  build.reset();
  EXPECT_FALSE(operations().BackgroundRunning(TOperationKind::IndexBuild));
  EXPECT_TRUE(operations().BackgroundRunning(TOperationKind::IndexCheck));
  EXPECT_FALSE(operations().Stoppable());  // a check is quiet: nothing for Stop
  operations().Stop();
  EXPECT_EQ(buildStops, 1);
  EXPECT_TRUE(operations().StartBackground(TOperationKind::IndexBuild, {}));
}

}  // namespace
}  // namespace brindle
