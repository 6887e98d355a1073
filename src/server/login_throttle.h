// Slows down password guessing: after a few failed logins for one account, or from one
// address, each further attempt waits its turn, and the turns grow apart as failures add up.
//
// An attempt on a throttled account or address is given a time (its slot) at which it may be
// checked; the next attempt's slot lies one delay after it, so attempts sent all at once are
// checked one delay apart, not together. The delay is 0 for the first kFreeFailures
// failures, then 1 s, doubling with every further failure, at most kLongestDelay. Counts are
// forgotten kForgetAfter after their last failure; a successful login clears its account's
// count (not its address's). The counts live in the memory of one server process.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace brindle::server {

class TLoginThrottle {
 public:
  using TClock = std::chrono::steady_clock;

  static constexpr int kFreeFailures = 3;
  static constexpr std::chrono::seconds kLongestDelay{60};
  static constexpr std::chrono::minutes kForgetAfter{15};
  // An attempt whose slot lies further ahead is refused without being checked.
  static constexpr std::chrono::seconds kLongestWait{120};

  // The delay after `failures` failures.
  static TClock::duration DelayAfter(int failures);

  // The slot of an attempt made at `now` to log in to `account` from `address` (`now` when
  // neither is throttled), or nothing when it lies more than kLongestWait ahead.
  std::optional<TClock::time_point> Reserve(const std::string& account, const std::string& address,
                                            TClock::time_point now);
  // Records the outcome of a checked attempt. Failed returns the account's failure count.
  int Failed(const std::string& account, const std::string& address, TClock::time_point now);
  void Succeeded(const std::string& account);

 private:
  struct TCount {
    int failures = 0;
    TClock::time_point lastFailure;
    TClock::time_point nextSlot;  // the earliest slot of the next attempt
  };
  using TCounts = std::map<std::string, TCount, std::less<>>;

  // The count of `key` unless it is missing or forgotten (then dropped).
  static TCount* Live(TCounts& counts, const std::string& key, TClock::time_point now);
  static void Forget(TCounts& counts, TClock::time_point now);

  std::mutex mutex_;
  TCounts accounts_;
  TCounts addresses_;
};

}  // namespace brindle::server
