/*
 * Computes MD5 digests through OpenSSL's EVP functions, reached through the Crypto() table; the
 * hexadecimal form is built from the raw one.
 */
#include "util/md5.h"

#include <stdexcept>

#include "util/crypto_library.h"

namespace brindle {

std::string Md5Digest(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // The one-shot form allocates no context; it fails only when the digest is unavailable.
  const TCryptoLibrary& crypto = Crypto();
  if (crypto.EVP_Digest(data.data(), data.size(), digest, &size, crypto.EVP_md5(), nullptr) != 1 ||
      size != 16) {
    throw std::runtime_error("Md5Digest: the MD5 digest of OpenSSL is not available");
  }
  return std::string(reinterpret_cast<const char*>(digest), size);
}

std::string Md5Hex(std::string_view data) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const std::string digest = Md5Digest(data);
  std::string hex;
  hex.reserve(digest.size() * 2);
  for (const char c : digest) {
    // char may be signed; without the cast a byte such as 0xA7 would shift to a negative index. As
    // unsigned it gives 10 and 7, so "a7".
    const auto byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

}  // namespace brindle
