// Logins: checks a request's user name and password digest against the stored hash, with
// the verified-digest cache in front of the stretched hash and the throttle in front of the
// hash. A missing account costs the same hash as an existing one.
// Failed logins are logged with the client's address and the account name, never the digest.
// An account whose hash has fewer rounds than kHashIterations is hashed again at its next
// successful login.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "server/login_throttle.h"
#include "server/share_store.h"
#include "server/verified_digests.h"

namespace brindle::server {

// `account "NAME" from ADDRESS`, control bytes escaped: how a log line names a request's
// client. The password and its digest never go into a log line.
std::string ClientInLog(const std::string& name, const std::string& address);

// The account a new password gives: a new salt and a hash with today's work factor.
TStoredAccount NewAccount(const std::string& name, const std::string& digest, bool batch);

class TAccountGate {
 public:
  using TClock = std::chrono::steady_clock;
  using TLog = std::function<void(const std::string& line)>;

  struct TOutcome {
    std::optional<TStoredAccount> account;  // set when the login is right
    // The attempt is throttled: ask again at this time, with `admitted` (at most
    // TLoginThrottle::kLongestWait ahead).
    std::optional<TClock::time_point> waitUntil;
    bool tooManyFailures = false;  // refused without a check
  };

  TAccountGate(TShareStore& store, TLog log)
      : store_(store), log_(std::move(log)), throttle_(store) {}

  // Checks the login `name`, `digest` sent from `address`. An attempt that waited for its
  // slot comes back `admitted`. Throws EStoreError when the database fails.
  TOutcome Check(const std::string& name, const std::string& digest, const std::string& address,
                 bool admitted);

 private:
  TShareStore& store_;
  TLog log_;
  TLoginThrottle throttle_;
  TVerifiedDigests verified_;
};

}  // namespace brindle::server
