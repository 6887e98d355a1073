// Slows down password guessing, not the account it guesses at: after a few failed logins
// from one address (an IPv6 address by its /64), each further attempt from there waits its
// turn; and an account that failed a few times makes attempts wait only from the addresses
// that failed on it, so that its owner, elsewhere, logs in at once.
//
// Every attempt is counted as a failure when it is given a time (its slot) at which it may be
// checked, and taken back when it proves right; a throttled attempt's slot lies one delay
// after the one before, so attempts sent all at once are checked one delay apart, not
// together. The first kFreeFailures failures cost nothing; the attempt
// after them waits 1 s, and the delay doubles with every further failure, to at most
// kLongestDelay. Counts are forgotten kForgetAfter after their last failure; a successful
// login clears its account's count. The counts live in the store, so that every server
// process sharing it counts the same failures.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "server/share_store.h"

namespace brindle::server {

class TLoginThrottle {
 public:
  using TClock = std::chrono::system_clock;

  static constexpr int kFreeFailures = 3;
  static constexpr std::chrono::seconds kLongestDelay{60};
  static constexpr std::chrono::minutes kForgetAfter{15};
  // An attempt whose slot lies further ahead is refused without being checked; within the
  // 30 s a client waits for a reply.
  static constexpr std::chrono::seconds kLongestWait{20};

  explicit TLoginThrottle(TLoginCountStore& counts) : counts_(counts) {}

  // The delay after `failures` failures.
  static TClock::duration DelayAfter(int failures);

  // The slot of an attempt made at `now` to log in to `account` from `address` (`now` when
  // it is not throttled), or nothing when it lies more than kLongestWait ahead. An attempt
  // given a slot counts as a failure until Succeeded takes it back. Throws EStoreError.
  std::optional<TClock::time_point> Reserve(const std::string& account, const std::string& address,
                                            TClock::time_point now);
  // The attempt given a slot failed: the account's failure count. Throws EStoreError.
  int Failed(const std::string& account, const std::string& address);
  // The attempt given a slot was right: it no longer counts, and the account's count is
  // cleared. Throws EStoreError.
  void Succeeded(const std::string& account, const std::string& address);

 private:
  // The keys of an attempt: its address, its account, its account from its address.
  static std::vector<std::string> KeysOf(const std::string& account, const std::string& address);

  TLoginCountStore& counts_;
  std::atomic<unsigned> attemptsSeen_ = 0;  // of this process: when to forget old counts
};

}  // namespace brindle::server
