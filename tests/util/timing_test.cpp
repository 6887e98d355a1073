#include "util/timing.h"

#include <gtest/gtest.h>

#include "support/scripted_frontend.h"

namespace brindle {
namespace {

TEST(DelayTest, ProcessesEventsAtLeastOnce) {
  test::TScriptedFrontEnd frontEnd;
  Delay(frontEnd, 0);
  EXPECT_GE(frontEnd.pendingEventCalls, 1);
  frontEnd.pendingEventCalls = 0;
  DelayNoStop(frontEnd, -5);
  EXPECT_GE(frontEnd.pendingEventCalls, 1);
}

TEST(DelayTest, EndingStopsDelayButNotDelayNoStop) {
  test::TScriptedFrontEnd frontEnd;
  frontEnd.onPendingEvents = [&frontEnd](int call) {
    if (call == 2)
      frontEnd.RequestEnd();
  };
  Delay(frontEnd, 24 * 3600 * 1000);  // returns only because of the end request
  EXPECT_EQ(frontEnd.pendingEventCalls, 2);

  frontEnd.pendingEventCalls = 0;
  DelayNoStop(frontEnd, 20);  // the first look at the clock is well inside 20 ms
  EXPECT_GE(frontEnd.pendingEventCalls, 2);
}

}  // namespace
}  // namespace brindle
