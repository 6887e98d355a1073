// Pieces of URLs and the form encoding of values sent to the sharing server.
#pragma once

#include <string>
#include <string_view>

namespace brindle {

// Everything after the first "://" (all of `url` without one), cut before the next "/".
// "proto://host/x/y.php" -> "host".
std::string UrlHost(std::string_view url);

// Everything after the first "://" (all of `url` without one), then after its first "/";
// "" when there is none. "proto://host/x/y.php" -> "x/y.php".
std::string UrlPath(std::string_view url);

// Form encoding: A-Z a-z 0-9 and ! $ ' ( ) * - . @ _ unchanged, space as "+", every other
// byte as "%" and two lower-case hex digits. Stops at a zero byte.
std::string UrlEncode(std::string_view s);

// Every "%" and two hex digits (either case) as the byte they name; a "%" not followed by two
// hex digits stays as it is, and "+" stays "+".
std::string DecodePercentEscapes(std::string_view text);

}  // namespace brindle
