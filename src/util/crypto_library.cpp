/*
 * Fills a table of libcrypto function pointers by looking each one up by name at run time, once,
 * on the first call to Crypto(), and hands every caller that same table.
 */
#include "util/crypto_library.h"

#include <openssl/macros.h>
#include <openssl/opensslv.h>

#include "util/shared_library.h"

namespace brindle {
namespace {

// The run-time name of the libcrypto whose headers this program was built with.
constexpr const char* kCryptoSoname = "libcrypto.so." OPENSSL_MSTR(OPENSSL_SHLIB_VERSION);

TCryptoLibrary LoadCrypto() {
  // The pointers taken from this local loader outlive it, so the library must stay loaded after
  // its destructor has run.
  const TSharedLibrary loader(kCryptoSoname);
  TCryptoLibrary crypto{};
  loader.Resolve(crypto.EVP_Digest, "EVP_Digest");
  loader.Resolve(crypto.EVP_md5, "EVP_md5");
  loader.Resolve(crypto.EVP_aes_256_gcm, "EVP_aes_256_gcm");
  loader.Resolve(crypto.EVP_CIPHER_CTX_new, "EVP_CIPHER_CTX_new");
  loader.Resolve(crypto.EVP_CIPHER_CTX_free, "EVP_CIPHER_CTX_free");
  loader.Resolve(crypto.EVP_CIPHER_CTX_ctrl, "EVP_CIPHER_CTX_ctrl");
  loader.Resolve(crypto.EVP_EncryptInit_ex, "EVP_EncryptInit_ex");
  loader.Resolve(crypto.EVP_EncryptUpdate, "EVP_EncryptUpdate");
  loader.Resolve(crypto.EVP_EncryptFinal_ex, "EVP_EncryptFinal_ex");
  loader.Resolve(crypto.EVP_DecryptInit_ex, "EVP_DecryptInit_ex");
  loader.Resolve(crypto.EVP_DecryptUpdate, "EVP_DecryptUpdate");
  loader.Resolve(crypto.EVP_DecryptFinal_ex, "EVP_DecryptFinal_ex");
  loader.Resolve(crypto.RAND_bytes, "RAND_bytes");
  return crypto;
}

}  // namespace

const TCryptoLibrary& Crypto() {
  // Initialising a local static is thread-safe: concurrent first callers wait for one load. Should
  // LoadCrypto throw, nothing is kept and the next call tries again.
  static const TCryptoLibrary library = LoadCrypto();
  return library;
}

}  // namespace brindle
