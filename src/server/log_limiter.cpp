/*
 * Writes a line at its first sighting and counts its repeats under one mutex. No timer runs: a
 * held count comes out only during a later Log call or at destruction.
 */
#include "server/log_limiter.h"

namespace brindle::server {

TLogLimiter::~TLogLimiter() {
  std::lock_guard lock(mutex_);
  Flush(TClock::now(), true);
}

void TLogLimiter::Log(const std::string& line, TClock::time_point now) {
  std::lock_guard lock(mutex_);
  // Flushing first lets a line whose interval has ended count as new.
  Flush(now, seen_.size() >= kMostLines);
  const auto [found, added] = seen_.try_emplace(line, TSeen{now, 0});
  if (added)
    write_(line);
  else
    ++found->second.repeats;
}

void TLogLimiter::Flush(TClock::time_point now, bool all) {
  for (auto it = seen_.begin(); it != seen_.end();) {
    if (!all && now - it->second.first < kInterval) {
      ++it;
      continue;
    }
    if (it->second.repeats > 0)
      write_(it->first + " (repeated " + std::to_string(it->second.repeats) + " times)");
    it = seen_.erase(it);
  }
}

}  // namespace brindle::server
