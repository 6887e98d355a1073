/*
 * Finds the links of a Markdown note that lead to local files, and swaps chosen ones for other
 * text. LocalLinks walks the lines, hands a "[" outside a fence to ParseLink and keeps a result
 * that IsLocalTarget accepts. ReplaceLinks relies on what that scan yields: positions in the same
 * text, rising and not overlapping. EncodeLinkTarget goes the other way and makes a name fit to
 * stand in a link.
 */
#include "notes/note_links.h"

#include <algorithm>

#include "util/codepage.h"
#include "util/strtools.h"
#include "util/urls.h"

namespace brindle {
namespace {

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

bool HasScheme(std::string_view target) {
  const auto schemeByte = [&](size_t at) {
    const char c = target[at];
    return IsAsciiLetter(c) || (at > 0 && (IsAsciiDigit(c) || c == '+' || c == '.' || c == '-'));
  };
  size_t at = 0;
  while (at < target.size() && schemeByte(at))
    ++at;
  return at > 0 && at < target.size() && target[at] == ':';
}

bool IsLocalTarget(std::string_view target) {
  return !target.empty() && target.front() != '#' && !HasScheme(target);
}

// The link whose "[" is at `open` (after an optional "!"), ending on the same line; false
// when there is none. `end` receives the position after its ")".
bool ParseLink(std::string_view text, size_t open, std::string& target, size_t& end) {
  size_t at = open + 1;
  int depth = 0;
  // Whole characters are stepped over so that a second byte equal to a bracket is not seen. Inner
  // brackets are counted: in "[a [b] c](d)" the first "]" lowers depth from 1 to 0 and the next
  // one, met at 0, ends the link's text.
  for (;; at += CharLength(text, at)) {
    if (at >= text.size() || text[at] == '\r' || text[at] == '\n')
      return false;
    if (text[at] == '[')
      ++depth;
    if (text[at] == ']' && depth-- == 0)
      break;
  }
  ++at;
  if (at >= text.size() || text[at] != '(')
    return false;
  ++at;
  std::string raw;
  if (at < text.size() && text[at] == '<') {
    const size_t close = text.find_first_of(">\r\n", at + 1);
    if (close == std::string_view::npos || text[close] != '>')
      return false;
    raw = text.substr(at + 1, close - at - 1);
    at = close + 1;
  } else {
    // Balanced parentheses belong to the target: for "a(1).png)" the first ")" is met at 1 and
    // kept, the second at 0 ends the target as "a(1).png".
    int parens = 0;
    const size_t from = at;
    for (; at < text.size(); at += CharLength(text, at)) {
      const char c = text[at];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
        break;
      if (c == '(')
        ++parens;
      if (c == ')' && parens-- == 0)
        break;
    }
    raw = text.substr(from, at - from);
  }
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
    ++at;
  if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
    const size_t close = text.find_first_of(std::string(1, text[at]) + "\r\n", at + 1);
    if (close == std::string_view::npos || text[close] != text[at])
      return false;
    at = close + 1;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
      ++at;
  }
  if (at >= text.size() || text[at] != ')')
    return false;
  target = DecodePercentEscapes(raw);
  end = at + 1;
  return true;
}

}  // namespace

std::vector<TNoteLink> LocalLinks(std::string_view text) {
  std::vector<TNoteLink> links;
  bool fenced = false;
  // Line by line: a line starts a character (no byte of a double-byte character is a line
  // break), and a link lies within one line and holds "](", which most lines lack.
  for (size_t start = 0; start < text.size();) {
    const size_t lineEnd = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, lineEnd - start);
    const size_t first = line.find_first_not_of(" \t");
    if (first != std::string_view::npos &&
        (line.substr(first).starts_with("```") || line.substr(first).starts_with("~~~")))
      fenced = !fenced;
    if (!fenced && line.find("](") != std::string_view::npos) {
      for (size_t at = start; at < lineEnd;) {
        if (text[at] == '[') {
          // "!" is never the second byte of a double-byte character.
          const bool picture = at > 0 && text[at - 1] == '!';
          std::string target;
          size_t end = 0;
          if (ParseLink(text, at, target, end)) {
            const size_t from = picture ? at - 1 : at;
            if (IsLocalTarget(target))
              links.push_back({from, end - from, target, picture});
            // A parsed link is passed over whole even when it is not local, so results cannot
            // overlap; a picture nested in a link's text is not reported by itself.
            at = end;
            continue;
          }
        }
        at += CharLength(text, at);
      }
    }
    start = lineEnd + 1;
  }
  return links;
}

std::string ReplaceLinks(
    std::string_view text, const std::vector<TNoteLink>& links,
    const std::function<std::optional<std::string>(const TNoteLink&)>& replacement) {
  std::string out;
  size_t done = 0;
  // A link left alone does not move `done`, so its text goes out with the next piece copied. A
  // link starting before `done` would make the subtraction wrap.
  for (const TNoteLink& link : links) {
    const std::optional<std::string> with = replacement(link);
    if (!with)
      continue;
    out.append(text.substr(done, link.Start - done));
    out += *with;
    done = link.Start + link.Length;
  }
  out.append(text.substr(done));
  return out;
}

std::string EncodeLinkTarget(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : name) {
    if (IsAsciiLetter(c) || IsAsciiDigit(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      // Unsigned, so that a byte from 0x80 up does not give a negative index; a space, 0x20,
      // becomes "%20".
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

}  // namespace brindle
