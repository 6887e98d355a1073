// Decides when a long loop lets the front end process its pending events: after the first
// step, then whenever `interval` has passed since the last time. Often enough for typing and
// Stop to feel immediate, rarely enough to cost nothing in a loop over 100,000 entries (the
// clock it reads is the kernel's tick, a few milliseconds coarse, ten times cheaper).
#pragma once

#include <chrono>

#include "util/timing.h"

namespace brindle {

class TEventPacer {
 public:
  // A zero interval: after every step.
  explicit TEventPacer(std::chrono::milliseconds interval) : interval_(interval) {}

  // Whether the events are due now; when they are, the interval starts again.
  bool Due() {
    if (interval_.count() == 0)
      return true;
    const std::chrono::nanoseconds now = CoarseMonotonicNow();
    if (started_ && now - last_ < interval_)
      return false;
    started_ = true;
    last_ = now;
    return true;
  }

 private:
  std::chrono::milliseconds interval_;
  bool started_ = false;
  std::chrono::nanoseconds last_{};
};

}  // namespace brindle
