/*
 * Gives each login attempt a time slot worked out from three stored counts, and books the attempt
 * as a failure in the same change of the store. Reserve comes first; Failed then only reads the
 * account's count, because the failure is already booked, while Succeeded undoes the booking. The
 * counts keep times as milliseconds since the clock's epoch, which Millis and TimeOf convert.
 */
#include "server/login_throttle.h"

#include <algorithm>

#include "server/client_address.h"

namespace brindle::server {
namespace {

using std::chrono::milliseconds;

// Old counts are swept out after this many failures of a process.
constexpr unsigned kSweepEvery = 64;

// Indexes into the counts vector; their order must match the keys that KeysOf returns.
enum TKey { kAddress, kAccount, kAccountFromAddress };

int64_t Millis(TLoginThrottle::TClock::time_point time) {
  return std::chrono::duration_cast<milliseconds>(time.time_since_epoch()).count();
}

TLoginThrottle::TClock::time_point TimeOf(int64_t millis) {
  return TLoginThrottle::TClock::time_point(
      std::chrono::duration_cast<TLoginThrottle::TClock::duration>(milliseconds(millis)));
}

// A count whose last failure is long past counts as none.
bool Live(const TLoginCount& count, TLoginThrottle::TClock::time_point now) {
  return count.failures > 0 && now - TimeOf(count.lastFailure) <=
                                   TLoginThrottle::TClock::duration(TLoginThrottle::kForgetAfter);
}

// The counts that hold an attempt up: its address's, and its account's when this address
// failed on the account.
std::vector<TLoginCount*> Throttling(std::vector<TLoginCount>& counts,
                                     TLoginThrottle::TClock::time_point now) {
  std::vector<TLoginCount*> throttling;
  const auto holds = [&](const TLoginCount& count) {
    return Live(count, now) && count.failures >= TLoginThrottle::kFreeFailures;
  };
  if (holds(counts[kAddress]))
    throttling.push_back(&counts[kAddress]);
  // A high account count alone holds nobody up: this address must itself have a live failure on
  // the account.
  if (holds(counts[kAccount]) && Live(counts[kAccountFromAddress], now))
    throttling.push_back(&counts[kAccount]);
  return throttling;
}

TLoginThrottle::TClock::time_point SlotOf(const std::vector<TLoginCount*>& throttling,
                                          TLoginThrottle::TClock::time_point now) {
  TLoginThrottle::TClock::time_point slot = now;
  for (const TLoginCount* count : throttling) {
    slot = std::max({slot, TimeOf(count->lastFailure) + TLoginThrottle::DelayAfter(count->failures),
                     TimeOf(count->nextSlot)});
  }
  return slot;
}

}  // namespace

TLoginThrottle::TClock::duration TLoginThrottle::DelayAfter(int failures) {
  if (failures < kFreeFailures)
    return TClock::duration::zero();
  // Bounding the shift keeps a large count from overflowing before the result is capped: 3
  // failures give 1 s, 8 give 32 s, and 9 give 64 s, cut to 60 s.
  const int doublings = std::min(failures - kFreeFailures, 16);
  return std::min<TClock::duration>(std::chrono::seconds(1) * (1 << doublings), kLongestDelay);
}

std::vector<std::string> TLoginThrottle::KeysOf(const std::string& account,
                                                const std::string& address) {
  const std::string network = AddressKey(address);
  return {"a " + network, "u " + account, "p " + network + " " + account};
}

std::optional<TLoginThrottle::TClock::time_point> TLoginThrottle::Reserve(
    const std::string& account, const std::string& address, TClock::time_point now) {
  if (++attemptsSeen_ % kSweepEvery == 0)
    counts_.ForgetLoginCounts(Millis(now - TClock::duration(kForgetAfter)));
  std::optional<TClock::time_point> slot;
  // The attempt counts as a failure from now on, so that attempts sent at once are counted
  // before any of them is checked; a right one is taken back (Succeeded).
  counts_.ChangeLoginCounts(KeysOf(account, address), [&](std::vector<TLoginCount>& counts) {
    const std::vector<TLoginCount*> throttling = Throttling(counts, now);
    const TClock::time_point at = SlotOf(throttling, now);
    // Returning here leaves every count untouched, so a refused attempt neither adds a failure nor
    // moves the queue.
    if (at - now > TClock::duration(kLongestWait))
      return;
    slot = at;
    for (TLoginCount& count : counts) {
      if (!Live(count, now))
        count = {};
      ++count.failures;
      count.lastFailure = Millis(now);
    }
    // Runs after the increment, so the delay already includes this attempt. With 3 address
    // failures at time 0, further attempts sent together at 0 get slots at 1, 3, 7 and 15 s; the
    // next would get 31 s, past kLongestWait.
    for (TLoginCount* count : throttling)
      count->nextSlot = Millis(at + DelayAfter(count->failures));
  });
  return slot;
}

int TLoginThrottle::Failed(const std::string& account, const std::string& address) {
  return counts_.LoginCounts(KeysOf(account, address))[kAccount].failures;
}

void TLoginThrottle::Succeeded(const std::string& account, const std::string& address) {
  counts_.ChangeLoginCounts(KeysOf(account, address), [](std::vector<TLoginCount>& counts) {
    // Takes back one failure only, so a right login does not wipe the address's failures on other
    // accounts; the floor covers a count that is already 0.
    counts[kAddress].failures = std::max(0, counts[kAddress].failures - 1);
    counts[kAccount] = {};
    counts[kAccountFromAddress] = {};
  });
}

}  // namespace brindle::server
