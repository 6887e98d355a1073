/*
 * Keeps two maps of failure counts, by account and by address, under one mutex. Reserve turns the
 * counts into a slot and books the one after it; Failed raises both counts, and Succeeded erases
 * the account's. Old counts are dropped lazily, in Live on lookup and in Forget when a map is
 * full, so no timer is needed.
 */
#include "server/login_throttle.h"

#include <algorithm>

namespace brindle::server {
namespace {

// Counts kept at most, per kind; beyond it the forgotten ones are dropped first.
constexpr size_t kMostCounts = 100000;

}  // namespace

TLoginThrottle::TClock::duration TLoginThrottle::DelayAfter(int failures) {
  if (failures <= kFreeFailures)
    return TClock::duration::zero();
  // Failure 4 gives 0 doublings and 1 s, failure 6 gives 4 s, and failure 10 gives 64 s, cut to 60
  // s. The cap of 16 keeps the shift within an int however many failures add up.
  const int doublings = std::min(failures - kFreeFailures - 1, 16);
  return std::min<TClock::duration>(std::chrono::seconds(1) * (1 << doublings), kLongestDelay);
}

std::optional<TLoginThrottle::TClock::time_point> TLoginThrottle::Reserve(
    const std::string& account, const std::string& address, TClock::time_point now) {
  std::lock_guard lock(mutex_);
  TCount* throttled[2] = {};
  TClock::time_point slot = now;
  int at = 0;
  for (auto [counts, key] : {std::pair{&accounts_, &account}, std::pair{&addresses_, &address}}) {
    TCount* const live = Live(*counts, *key, now);
    if (live == nullptr || live->failures < kFreeFailures)
      continue;
    TCount& count = *live;
    // Both counts must agree to the slot, so it only moves later. With 5 failures, the last a
    // minute ago, two attempts at the same moment get now and now + 2 s.
    slot = std::max({slot, count.lastFailure + DelayAfter(count.failures), count.nextSlot});
    throttled[at++] = &count;
  }
  // Refusing before any nextSlot moves keeps refused attempts from lengthening the queue.
  if (slot - now > kLongestWait)
    return std::nullopt;
  for (TCount* count : throttled) {
    if (count != nullptr)
      count->nextSlot = slot + DelayAfter(count->failures);
  }
  return slot;
}

int TLoginThrottle::Failed(const std::string& account, const std::string& address,
                           TClock::time_point now) {
  std::lock_guard lock(mutex_);
  int failures = 0;
  for (auto [counts, key] : {std::pair{&accounts_, &account}, std::pair{&addresses_, &address}}) {
    if (counts->size() >= kMostCounts)
      Forget(*counts, now);
    if (Live(*counts, *key, now) == nullptr)
      counts->erase(*key);
    // A missing or forgotten count starts from zero here, so this failure makes it 1.
    TCount& count = (*counts)[*key];
    ++count.failures;
    count.lastFailure = now;
    if (counts == &accounts_)
      failures = count.failures;
  }
  return failures;
}

void TLoginThrottle::Succeeded(const std::string& account) {
  std::lock_guard lock(mutex_);
  accounts_.erase(account);
}

TLoginThrottle::TCount* TLoginThrottle::Live(TCounts& counts, const std::string& key,
                                             TClock::time_point now) {
  const auto found = counts.find(key);
  if (found == counts.end())
    return nullptr;
  if (now - found->second.lastFailure > kForgetAfter) {
    counts.erase(found);
    return nullptr;
  }
  return &found->second;
}

void TLoginThrottle::Forget(TCounts& counts, TClock::time_point now) {
  std::erase_if(counts,
                [now](const auto& entry) { return now - entry.second.lastFailure > kForgetAfter; });
  // Still full: someone is spreading failures over very many names; start afresh rather
  // than grow without bound.
  if (counts.size() >= kMostCounts)
    counts.clear();
}

}  // namespace brindle::server
