// Short waits that keep the front end responsive, and a stopwatch.
#pragma once

#include <chrono>
#include <cstdint>

#include "util/frontend.h"

namespace brindle {

// Lets the front end process its pending events and sleeps 1 ms, repeatedly, until more
// than `ms` milliseconds have passed or frontEnd.EndRequested(). Events are processed
// at least once, also for ms <= 0.
void Delay(TFrontEnd& frontEnd, int64_t ms);

// The same wait, without looking at EndRequested().
void DelayNoStop(TFrontEnd& frontEnd, int64_t ms);

// The monotonic clock as of the kernel's last tick: a few milliseconds coarse, and about ten
// times cheaper to read than steady_clock, for loops that only need to notice that an
// interval of several milliseconds has passed. Only differences of its readings mean anything.
std::chrono::nanoseconds CoarseMonotonicNow();

// Measures elapsed milliseconds on the monotonic clock; starts when constructed.
class TStopwatch {
 public:
  TStopwatch() { StartStopwatch(); }

  // Restarts the measurement.
  void StartStopwatch() { start_ = std::chrono::steady_clock::now(); }

  // Milliseconds since the last StartStopwatch or StopwatchMs; restarts the stopwatch.
  int64_t StopwatchMs();

 private:
  std::chrono::steady_clock::time_point start_;
};

}  // namespace brindle
