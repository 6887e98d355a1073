#include "server/password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace brindle::server {
namespace {

constexpr int kIterations = 5000;
constexpr int kHashBytes = 32;

}  // namespace

std::string NewSalt() {
  std::string salt(16, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), static_cast<int>(salt.size())) !=
      1) {
    throw std::runtime_error("no random bytes for a password salt");
  }
  return salt;
}

std::string HashDigest(std::string_view digest, std::string_view salt) {
  std::string hash(kHashBytes, '\0');
  if (PKCS5_PBKDF2_HMAC(digest.data(), static_cast<int>(digest.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), kIterations, EVP_sha256(), kHashBytes,
                        reinterpret_cast<unsigned char*>(hash.data())) != 1) {
    throw std::runtime_error("password hashing failed");
  }
  return hash;
}

bool SameHash(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace brindle::server
