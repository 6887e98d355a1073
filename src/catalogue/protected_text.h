// The protected form of a secret kept in a settings file (the forum password).
//
// AES-256-GCM with a random 32-byte key that is made on first use and kept in the user's
// private configuration folder ($XDG_CONFIG_HOME/brindle/, else ~/.config/brindle/; the
// folder has mode 0700 and the key file 0600), never beside the program. The stored text is
// kProtectedPrefix followed by the radix-64 form of nonce, cipher text and tag; the prefix
// holds a character outside the radix-64 alphabet, so it is never taken for the older
// radix-64 form of the same value.
#pragma once

#include <optional>
#include <string>

namespace brindle {

inline constexpr const char* kProtectedPrefix = "~aes1~";

// The folder that holds the key, ending in "/".
std::string PrivateConfigFolder();

// The stored form of `plain`; empty for an empty text. Throws std::runtime_error naming the
// file or step when the key cannot be made or read or the encryption fails.
std::string ProtectText(const std::string& plain);

// True when `stored` is in the protected form (whether or not it can be decrypted).
bool IsProtectedText(const std::string& stored);

// The plain text of a protected `stored` value; nullopt when it cannot be decrypted (no key,
// another key, damaged text). Never throws.
std::optional<std::string> UnprotectText(const std::string& stored);

}  // namespace brindle
