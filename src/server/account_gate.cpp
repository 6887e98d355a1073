#include "server/account_gate.h"

#include "server/password_hash.h"
#include "util/terminal_text.h"

namespace brindle::server {

std::string ClientInLog(const std::string& name, const std::string& address) {
  return "account \"" + EscapeControlBytes(name, false) + "\" from " +
         EscapeControlBytes(address, false);
}

TStoredAccount NewAccount(const std::string& name, const std::string& digest, bool batch) {
  const std::string salt = NewSalt();
  return TStoredAccount{name, salt, HashDigest(digest, salt, kHashIterations), kHashIterations,
                        batch};
}

// A stored form that no digest gives, hashed as a missing account's login so that it costs
// what an existing one's does: the time of a reply does not tell which accounts exist.
const TStoredAccount& NoAccount() {
  static const TStoredAccount none{"", NewSalt(), std::string(32, '\0'), kHashIterations, false};
  return none;
}

TAccountGate::TOutcome TAccountGate::Check(const std::string& name, const std::string& digest,
                                           const std::string& address, bool admitted) {
  const auto now = TClock::now();
  const auto wallNow = TLoginThrottle::TClock::now();
  const std::string who = ClientInLog(name, address);
  auto account = store_.FindAccount(name);
  // A digest verified lately is no guess: it waits for no count.
  if (account && verified_.Contains(*account, digest, now))
    return {std::move(account), std::nullopt, false};
  // An attempt that waited was given its slot, and counted, before it waited.
  if (!admitted) {
    const auto slot = throttle_.Reserve(name, address, wallNow);
    if (!slot) {
      log_("login refused, too many failures: " + who);
      return {std::nullopt, std::nullopt, true};
    }
    if (*slot > wallNow)
      return {std::nullopt, now + (*slot - wallNow), false};
  }
  const TStoredAccount& stored = account ? *account : NoAccount();
  const bool right = SameHash(HashDigest(digest, stored.salt, stored.iterations), stored.hash) &&
                     account.has_value();
  if (!right) {
    const int failures = throttle_.Failed(name, address);
    log_("login failed: " + who + (account ? "" : " (no such account)") + ", failure " +
         std::to_string(failures) + " of the account");
    return {};
  }
  throttle_.Succeeded(name, address);
  if (account->iterations < kHashIterations) {
    const std::string oldHash = account->hash;
    account = NewAccount(name, digest, account->batch);
    store_.ReplaceHash(*account, oldHash);
    log_("password hash upgraded: account \"" + EscapeControlBytes(name, false) + "\"");
  }
  verified_.Add(*account, digest, now);
  return {std::move(account), std::nullopt, false};
}

}  // namespace brindle::server
