// The password digests this server process has verified lately, so that a client's next
// requests do not pay for the stretched hash again.
//
// Only a keyed hash of (account, digest, stored hash) is kept, under a random key made when
// the process starts: the memory holds nothing a client could log in with, and a changed
// password (another stored hash) is never found. An entry lives kLifetime.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/share_store.h"

namespace brindle::server {

class TVerifiedDigests {
 public:
  using TClock = std::chrono::steady_clock;

  static constexpr std::chrono::seconds kLifetime{60};
  // Entries kept at most; when full, the expired ones are dropped, and if that is not enough,
  // all.
  static constexpr size_t kMostEntries = 100000;

  TVerifiedDigests();

  // Whether `digest` was verified for `account`, as now stored, less than kLifetime ago.
  bool Contains(const TStoredAccount& account, const std::string& digest, TClock::time_point now);
  void Add(const TStoredAccount& account, const std::string& digest, TClock::time_point now);

 private:
  std::string KeyOf(const TStoredAccount& account, const std::string& digest) const;

  const std::string secret_;
  std::mutex mutex_;
  std::unordered_map<std::string, TClock::time_point> expiries_;
};

}  // namespace brindle::server
