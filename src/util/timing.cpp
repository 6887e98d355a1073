/*
 * Runs waits as one polling loop that alternates event processing with 1 ms sleeps, and measures
 * intervals on monotonic clocks, which setting the system time does not disturb.
 */
#include "util/timing.h"

#include <time.h>

#include <thread>

namespace brindle {
namespace {

void Wait(TFrontEnd& frontEnd, int64_t ms, bool stopWhenEnding) {
  const auto start = std::chrono::steady_clock::now();
  const auto duration = std::chrono::milliseconds(ms);
  for (;;) {
    // Runs before both exits, so an end request raised by these events ends the wait in the same
    // pass.
    frontEnd.ProcessPendingEvents();
    if (stopWhenEnding && frontEnd.EndRequested())
      return;
    if (std::chrono::steady_clock::now() - start > duration)
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

void Delay(TFrontEnd& frontEnd, int64_t ms) {
  Wait(frontEnd, ms, true);
}

void DelayNoStop(TFrontEnd& frontEnd, int64_t ms) {
  Wait(frontEnd, ms, false);
}

std::chrono::nanoseconds CoarseMonotonicNow() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

int64_t TStopwatch::StopwatchMs() {
  const auto now = std::chrono::steady_clock::now();
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start_);
  // The reading that ends one interval starts the next; only the fraction cut by duration_cast is
  // lost (1.9 ms counts as 1).
  start_ = now;
  return elapsed.count();
}

}  // namespace brindle
