// MD5 digests (RFC 1321) of byte strings: the fingerprint of a post and the sharing protocol
// use them. Never throws except std::bad_alloc.
#pragma once

#include <string>
#include <string_view>

namespace brindle {

// The 16 raw bytes of the MD5 digest of `data`.
std::string Md5Digest(std::string_view data);

// The same digest as 32 lower-case hexadecimal digits.
std::string Md5Hex(std::string_view data);

}  // namespace brindle
