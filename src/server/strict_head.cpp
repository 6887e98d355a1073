#include "server/strict_head.h"

#include <algorithm>

namespace brindle::server {
namespace {

// Whether one field line is "name: value" with a name of visible bytes.
bool IsFieldLine(std::string_view line) {
  const size_t colon = line.find(':');
  if (colon == 0 || colon == std::string_view::npos)
    return false;
  const std::string_view name = line.substr(0, colon);
  return std::none_of(name.begin(), name.end(), [](char c) { return c == ' ' || c == '\t'; });
}

bool HasBadByte(std::string_view line) {
  return std::any_of(line.begin(), line.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return (c < 32 && c != '\t') || c == 127;
  });
}

}  // namespace

THeadCheck CheckHead(std::string_view read, size_t limit) {
  while (read.starts_with("\r\n"))
    read.remove_prefix(2);
  const size_t end = read.find("\r\n\r\n");
  const std::string_view head = read.substr(0, end == std::string_view::npos ? read.size() : end);
  bool first = true;
  for (std::string_view rest = head; !rest.empty();) {
    const size_t lineEnd = rest.find("\r\n");
    const bool whole = lineEnd != std::string_view::npos || end != std::string_view::npos;
    const std::string_view line = rest.substr(0, std::min(lineEnd, rest.size()));
    rest.remove_prefix(std::min(line.size() + 2, rest.size()));
    // A bare CR or LF; a CR at the very end of what was read may be followed by its LF.
    const bool trailingCr = !whole && line.ends_with('\r');
    if (HasBadByte(trailingCr ? line.substr(0, line.size() - 1) : line))
      return THeadCheck::Malformed;
    if (!first && (line.starts_with(' ') || line.starts_with('\t')))
      return THeadCheck::Malformed;
    if (!first && whole && !IsFieldLine(line))
      return THeadCheck::Malformed;
    first = false;
  }
  if (end != std::string_view::npos)
    return end + 4 > limit ? THeadCheck::TooLarge : THeadCheck::Whole;
  return read.size() >= limit ? THeadCheck::TooLarge : THeadCheck::Partial;
}

bool IsChunkedOnly(std::string_view coding) {
  while (!coding.empty() && (coding.front() == ' ' || coding.front() == '\t'))
    coding.remove_prefix(1);
  while (!coding.empty() && (coding.back() == ' ' || coding.back() == '\t'))
    coding.remove_suffix(1);
  constexpr std::string_view kChunked = "chunked";
  return coding.size() == kChunked.size() &&
         std::equal(coding.begin(), coding.end(), kChunked.begin(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a + 32 : a) == b; });
}

}  // namespace brindle::server
