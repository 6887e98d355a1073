/*
 * Remembers successful password checks as keyed hashes with an expiry time. Add and Contains build
 * the same key through KeyOf, before locking, since the secret never changes; the mutex guards
 * only the map.
 */
#include "server/verified_digests.h"

#include "server/password_hash.h"

namespace brindle::server {

TVerifiedDigests::TVerifiedDigests() : secret_(RandomBytes(32)) {}

std::string TVerifiedDigests::KeyOf(const TStoredAccount& account,
                                    const std::string& digest) const {
  // Lengths first, so that no two different triples give the same message.
  std::string message;
  // Name "ab" with digest "c" starts "2:ab1:c", while "a" with "bc" starts "1:a2:bc"; without
  // lengths both would start "abc".
  for (const std::string* part : {&account.name, &digest, &account.hash}) {
    message += std::to_string(part->size()) + ":";
    message += *part;
  }
  return KeyedHash(secret_, message);
}

bool TVerifiedDigests::Contains(const TStoredAccount& account, const std::string& digest,
                                TClock::time_point now) {
  const std::string key = KeyOf(account, digest);
  std::lock_guard lock(mutex_);
  const auto found = expiries_.find(key);
  // An expired entry is ignored but stays until Add finds the map full.
  return found != expiries_.end() && now < found->second;
}

void TVerifiedDigests::Add(const TStoredAccount& account, const std::string& digest,
                           TClock::time_point now) {
  const std::string key = KeyOf(account, digest);
  std::lock_guard lock(mutex_);
  if (expiries_.size() >= kMostEntries) {
    std::erase_if(expiries_, [now](const auto& entry) { return entry.second <= now; });
    if (expiries_.size() >= kMostEntries)
      expiries_.clear();
  }
  // Adding a known key again restarts its lifetime.
  expiries_[key] = now + kLifetime;
}

}  // namespace brindle::server
