/*
 * Cuts host and path out of URLs by plain searching, without validation, and converts bytes to and
 * from percent escapes. The two conversions are not inverses: UrlEncode writes a space as "+",
 * which DecodePercentEscapes leaves alone.
 */
#include "util/urls.h"

#include "util/strtools.h"

namespace brindle {
namespace {

std::string_view AfterScheme(std::string_view url) {
  const size_t scheme = url.find("://");
  return scheme == std::string_view::npos ? url : url.substr(scheme + 3);
}

bool IsKeptInForm(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
    return true;
  return std::string_view("!$'()*-.@_").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string UrlHost(std::string_view url) {
  const std::string_view rest = AfterScheme(url);
  return std::string(rest.substr(0, rest.find('/')));
}

std::string UrlPath(std::string_view url) {
  const std::string_view rest = AfterScheme(url);
  const size_t slash = rest.find('/');
  return slash == std::string_view::npos ? std::string() : std::string(rest.substr(slash + 1));
}

std::string UrlEncode(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(s.size() * 3);
  for (const char ch : s) {
    // Unsigned, so that byte 0xE9 indexes kHex at 14 and 9 ("%e9"); a negative char would index
    // outside it.
    const auto c = static_cast<unsigned char>(ch);
    if (c == 0)
      break;
    if (IsKeptInForm(c)) {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string DecodePercentEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '%' && at + 2 < text.size() && HexDigitValue(text[at + 1]) >= 0 &&
        HexDigitValue(text[at + 2]) >= 0) {
      out += static_cast<char>(HexDigitValue(text[at + 1]) * 16 + HexDigitValue(text[at + 2]));
      // Skips the two digits, and ++at the "%", so decoded bytes are not scanned again: "%2541"
      // becomes "%41".
      at += 2;
    } else {
      out += text[at];
    }
  }
  return out;
}

}  // namespace brindle
