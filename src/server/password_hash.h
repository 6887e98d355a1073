// How the server keeps password digests: a salted, stretched hash (PBKDF2-HMAC-SHA256), so
// that a copy of the database does not give away the digests the clients log in with.
#pragma once

#include <string>
#include <string_view>

namespace brindle::server {

// 16 random bytes. Throws std::runtime_error when the random source fails.
std::string NewSalt();

// The stored form of `digest` under `salt` (32 bytes).
std::string HashDigest(std::string_view digest, std::string_view salt);

// Compares two stored forms in time independent of where they differ.
bool SameHash(std::string_view a, std::string_view b);

}  // namespace brindle::server
