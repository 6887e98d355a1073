// How the server keeps password digests: a salted, stretched hash (PBKDF2-HMAC-SHA256), so
// that a copy of the database does not give away the digests the clients log in with.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brindle::server {

// The work factor of new hashes: PBKDF2-HMAC-SHA256 rounds, as advised today for a hash that
// may leak. Accounts hashed with fewer rounds are hashed again at their next login.
inline constexpr int kHashIterations = 600000;
// The work factor of the first servers, kept by their accounts until those log in again.
inline constexpr int kFirstHashIterations = 5000;

// `count` bytes from the system's random source. Throws std::runtime_error when it fails.
std::string RandomBytes(size_t count);

// 16 random bytes.
std::string NewSalt();

// The stored form of `digest` under `salt` with `iterations` rounds (32 bytes).
std::string HashDigest(std::string_view digest, std::string_view salt, int iterations);

// Compares two stored forms in time independent of where they differ.
bool SameHash(std::string_view a, std::string_view b);

// HMAC-SHA256 of `message` under `key` (32 bytes).
std::string KeyedHash(std::string_view key, std::string_view message);

}  // namespace brindle::server
