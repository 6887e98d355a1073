// The libcrypto functions of the MD5 digest (util/md5.h) and of the protected password
// (catalogue/protected_text.h), loaded from libcrypto on first use: a command that neither
// fingerprints a post nor touches a stored password does not map libcrypto, whose loading
// would cost every process start about half a millisecond.
#pragma once

#include <openssl/evp.h>

namespace brindle {

struct TCryptoLibrary {
  int (*EVP_Digest)(const void*, size_t, unsigned char*, unsigned int*, const EVP_MD*, ENGINE*);
  const EVP_MD* (*EVP_md5)();
  const EVP_CIPHER* (*EVP_aes_256_gcm)();
  EVP_CIPHER_CTX* (*EVP_CIPHER_CTX_new)();
  void (*EVP_CIPHER_CTX_free)(EVP_CIPHER_CTX*);
  int (*EVP_CIPHER_CTX_ctrl)(EVP_CIPHER_CTX*, int, int, void*);
  int (*EVP_EncryptInit_ex)(EVP_CIPHER_CTX*, const EVP_CIPHER*, ENGINE*, const unsigned char*,
                            const unsigned char*);
  int (*EVP_EncryptUpdate)(EVP_CIPHER_CTX*, unsigned char*, int*, const unsigned char*, int);
  int (*EVP_EncryptFinal_ex)(EVP_CIPHER_CTX*, unsigned char*, int*);
  int (*EVP_DecryptInit_ex)(EVP_CIPHER_CTX*, const EVP_CIPHER*, ENGINE*, const unsigned char*,
                            const unsigned char*);
  int (*EVP_DecryptUpdate)(EVP_CIPHER_CTX*, unsigned char*, int*, const unsigned char*, int);
  int (*EVP_DecryptFinal_ex)(EVP_CIPHER_CTX*, unsigned char*, int*);
  int (*RAND_bytes)(unsigned char*, int);
};

// The library, loaded once (thread-safe); it stays loaded for the rest of the run. Throws
// std::runtime_error naming the library when it cannot be loaded or lacks one of the functions.
const TCryptoLibrary& Crypto();

}  // namespace brindle
