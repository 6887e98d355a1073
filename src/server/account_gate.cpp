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

TAccountGate::TOutcome TAccountGate::Check(const std::string& name, const std::string& digest,
                                           const std::string& address, bool admitted) {
  const auto now = TClock::now();
  const std::string who = ClientInLog(name, address);
  if (!admitted) {
    const auto slot = throttle_.Reserve(name, address, now);
    if (!slot) {
      log_("login refused, too many failures: " + who);
      return {std::nullopt, std::nullopt, true};
    }
    if (*slot > now)
      return {std::nullopt, slot, false};
  }
  auto account = store_.FindAccount(name);
  const bool right =
      account && (verified_.Contains(*account, digest, now) ||
                  SameHash(HashDigest(digest, account->salt, account->iterations), account->hash));
  if (!right) {
    const int failures = throttle_.Failed(name, address, now);
    log_("login failed: " + who + (account ? "" : " (no such account)") + ", failure " +
         std::to_string(failures) + " of the account");
    return {};
  }
  throttle_.Succeeded(name);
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
