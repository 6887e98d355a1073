/*
 * Wraps OpenSSL's random source, PBKDF2 and HMAC, with binary strings for input and output. A
 * failing library call throws std::runtime_error, so a half-made salt or hash is not returned.
 */
#include "server/password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace brindle::server {
namespace {

// Sets the length of what HashDigest returns; SameHash finds a stored hash of another length
// unequal.
constexpr int kHashBytes = 32;

}  // namespace

std::string RandomBytes(size_t count) {
  std::string bytes(count, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1)
    throw std::runtime_error("the system's random source failed");
  return bytes;
}

std::string NewSalt() {
  return RandomBytes(16);
}

std::string HashDigest(std::string_view digest, std::string_view salt, int iterations) {
  std::string hash(kHashBytes, '\0');
  if (PKCS5_PBKDF2_HMAC(digest.data(), static_cast<int>(digest.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), iterations, EVP_sha256(), kHashBytes,
                        reinterpret_cast<unsigned char*>(hash.data())) != 1) {
    throw std::runtime_error("password hashing failed");
  }
  return hash;
}

bool SameHash(std::string_view a, std::string_view b) {
  // Lengths are compared first because CRYPTO_memcmp reads the same number of bytes from both
  // sides.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string KeyedHash(std::string_view key, std::string_view message) {
  // Room for the largest digest OpenSSL produces; the resize below cuts it to the 32 bytes that
  // SHA-256 wrote.
  std::string hash(EVP_MAX_MD_SIZE, '\0');
  unsigned int length = 0;
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char*>(message.data()), message.size(),
           reinterpret_cast<unsigned char*>(hash.data()), &length) == nullptr) {
    throw std::runtime_error("keyed hashing failed");
  }
  hash.resize(length);
  return hash;
}

}  // namespace brindle::server
