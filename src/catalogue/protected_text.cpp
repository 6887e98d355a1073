#include "catalogue/protected_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "util/crypto_library.h"
#include "util/encoding.h"
#include "util/files.h"
#include "util/user_folders.h"

namespace brindle {
namespace {

constexpr size_t kKeyBytes = 32;
// OpenSSL's default nonce length for GCM, so neither side sets one; another value would need an
// extra call on both.
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;
constexpr const char* kKeyFileName = "password.key";
// Binds a cipher text to its use: a value copied to another key's place does not decrypt.
constexpr std::string_view kAssociatedData = "brindle settings password v1";

using TKey = std::array<unsigned char, kKeyBytes>;

struct TCipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { Crypto().EVP_CIPHER_CTX_free(context); }
};
using TCipherContext = std::unique_ptr<EVP_CIPHER_CTX, TCipherContextFree>;

std::runtime_error KeyError(const std::string& what, const std::string& path) {
  return std::runtime_error("Password key " + what + ": " + path + ": " + std::strerror(errno));
}

std::string KeyFilePath() {
  return PrivateConfigFolder() + kKeyFileName;
}

// Reads the key; false when the file is missing or is no key.
bool ReadKey(const std::string& path, TKey& key) {
  // O_NOFOLLOW makes a symbolic link in the file's place count as no key.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return false;
  ssize_t got = read(fd, key.data(), key.size());
  unsigned char extra = 0;
  // The extra read must meet the end of the file: 32 bytes are a key, 31 or 33 are not.
  const bool exact = got == static_cast<ssize_t>(key.size()) && read(fd, &extra, 1) == 0;
  close(fd);
  return exact;
}

// Creates the private folder (0700) with its missing parents.
void MakePrivateFolder(const std::string& folder) {
  // With the slash left on, lstat would follow a symbolic link and accept the folder behind it.
  const std::string withoutSlash = WithoutTrailingSlash(folder);
  if (!MakeDirPath(ExtractFilePath(withoutSlash)))
    throw KeyError("folder", folder);
  if (mkdir(withoutSlash.c_str(), 0700) != 0 && errno != EEXIST)
    throw KeyError("folder", folder);
  // mkdir reports EEXIST for a file or link of this name too, so the type is checked. The mask 077
  // picks the bits of group and others: 0755 leaves 055 and leads to chmod, 0700 leaves 0.
  struct stat info {};
  if (lstat(withoutSlash.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    throw KeyError("folder", folder);
  }
  // A folder made earlier by hand may be open to others: the key must not be.
  if ((info.st_mode & 077) != 0 && chmod(withoutSlash.c_str(), 0700) != 0) {
    throw KeyError("folder", folder);
  }
}

// The key, made on first use.
TKey LoadOrCreateKey() {
  const std::string path = KeyFilePath();
  TKey key{};
  if (ReadKey(path, key))
    return key;
  MakePrivateFolder(PrivateConfigFolder());
  if (Crypto().RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) {
    throw std::runtime_error("Password key: no random bytes for " + path);
  }
  // A damaged key file protects nothing any more; it is replaced.
  unlink(path.c_str());
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    throw KeyError("file", path);
  const bool written =
      write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && fsync(fd) == 0;
  if (close(fd) != 0 || !written) {
    unlink(path.c_str());
    throw KeyError("file", path);
  }
  return key;
}

const unsigned char* Bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

std::string PrivateConfigFolder() {
  return UserConfigHome() + "brindle/";
}

bool IsProtectedText(const std::string& stored) {
  return stored.starts_with(kProtectedPrefix);
}

std::string ProtectText(const std::string& plain) {
  if (plain.empty())
    return {};
  const TKey key = LoadOrCreateKey();
  const TCryptoLibrary& crypto = Crypto();
  std::string sealed(kNonceBytes + plain.size() + kTagBytes, '\0');
  auto* out = reinterpret_cast<unsigned char*>(sealed.data());
  if (crypto.RAND_bytes(out, kNonceBytes) != 1)
    throw std::runtime_error("Password: no random nonce");

  TCipherContext context(crypto.EVP_CIPHER_CTX_new());
  int length = 0;
  int final = 0;
  const bool ok =
      context &&
      crypto.EVP_EncryptInit_ex(context.get(), crypto.EVP_aes_256_gcm(), nullptr, key.data(),
                                out) == 1 &&
      crypto.EVP_EncryptUpdate(context.get(), nullptr, &length, Bytes(kAssociatedData),
                               static_cast<int>(kAssociatedData.size())) == 1 &&
      crypto.EVP_EncryptUpdate(context.get(), out + kNonceBytes, &length, Bytes(plain),
                               static_cast<int>(plain.size())) == 1 &&
      crypto.EVP_EncryptFinal_ex(context.get(), out + kNonceBytes + length, &final) == 1 &&
      crypto.EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes,
                                 out + kNonceBytes + plain.size()) == 1;
  if (!ok)
    throw std::runtime_error("Password: encryption failed");
  return kProtectedPrefix + Radix64Encode(sealed);
}

std::optional<std::string> UnprotectText(const std::string& stored) {
  if (!IsProtectedText(stored))
    return std::nullopt;
  const std::string sealed = Radix64Decode(stored.substr(std::strlen(kProtectedPrefix)));
  if (sealed.size() < kNonceBytes + kTagBytes)
    return std::nullopt;
  TKey key{};
  if (!ReadKey(KeyFilePath(), key))
    return std::nullopt;

  const auto* in = Bytes(sealed);
  const size_t cipherBytes = sealed.size() - kNonceBytes - kTagBytes;
  std::string plain(cipherBytes, '\0');
  auto* out = reinterpret_cast<unsigned char*>(plain.data());
  std::array<unsigned char, kTagBytes> tag{};
  std::memcpy(tag.data(), in + kNonceBytes + cipherBytes, kTagBytes);

  const TCryptoLibrary& crypto = Crypto();
  TCipherContext context(crypto.EVP_CIPHER_CTX_new());
  int length = 0;
  int final = 0;
  const bool ok =
      context &&
      crypto.EVP_DecryptInit_ex(context.get(), crypto.EVP_aes_256_gcm(), nullptr, key.data(), in) ==
          1 &&
      crypto.EVP_DecryptUpdate(context.get(), nullptr, &length, Bytes(kAssociatedData),
                               static_cast<int>(kAssociatedData.size())) == 1 &&
      crypto.EVP_DecryptUpdate(context.get(), out, &length, in + kNonceBytes,
                               static_cast<int>(cipherBytes)) == 1 &&
      crypto.EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) == 1 &&
      crypto.EVP_DecryptFinal_ex(context.get(), out + length, &final) == 1;
  if (!ok)
    return std::nullopt;
  return plain;
}

}  // namespace brindle
