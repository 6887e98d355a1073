/*
 * Cuts, splits, searches, folds and compares byte strings, with each call depending on its
 * arguments alone. Field access is one pipeline: ForEachField or ForEachFieldRev walks the runs
 * and hands each to a callback, CollectFields numbers and joins the wanted ones, and a false
 * result from the callback ends the walk early. The functions that take a non-const string change
 * it in place, the Cut ones handing back the piece they removed, while the others return new
 * strings. The searches work with 0-based offsets inside and add 1 on return, which keeps 0 free
 * for "not found".
 */
#include "util/strtools.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace brindle {
namespace {

// The first position from `from` on, below `length`, where a and b hold different bytes;
// `length` when there is none. Equal bytes are skipped eight at a time.
size_t FirstDifference(std::string_view a, std::string_view b, size_t from, size_t length) {
  // length must not exceed the size of a or b, since neither is checked here.
  size_t i = from;
  for (; i + 8 <= length; i += 8) {
    uint64_t x = 0;
    uint64_t y = 0;
    // memcpy allows loads at any alignment. If the blocks first differ in their byte 2, the lowest
    // set bit of x ^ y is one of 16 to 23, and dividing by 8 gives 2.
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    // On a little-endian machine the lowest differing bit lies in the first differing byte.
    if (x != y && std::endian::native == std::endian::little)
      return i + static_cast<size_t>(__builtin_ctzll(x ^ y)) / 8;
    // On other byte orders the lowest bit says nothing about the first byte, so the byte loop
    // below finds the difference within this block.
    if (x != y)
      break;
  }
  while (i < length && a[i] == b[i])
    ++i;
  return i;
}

std::string_view TrimLeftView(std::string_view s) {
  size_t first = 0;
  while (first < s.size() && IsBlank(s[first]))
    ++first;
  return s.substr(first);
}

// Calls take(field) for each field of s from the left; take returns false to stop.
template <typename Take>
void ForEachField(std::string_view s, char sep, Take take) {
  size_t at = 0;
  while (at < s.size()) {
    while (at < s.size() && s[at] == sep)
      ++at;
    if (at == s.size())
      return;
    // The last field has no separator after it; find then returns npos, which min turns into the
    // end of s.
    const size_t end = std::min(s.find(sep, at), s.size());
    if (!take(s.substr(at, end - at)))
      return;
    // Stays on the separator; the skip at the top of the next round passes it and its repeats, so
    // "a,,b" gives just a and b.
    at = end;
  }
}

// The same from the right.
template <typename Take>
void ForEachFieldRev(std::string_view s, char sep, Take take) {
  size_t end = s.size();
  while (end > 0) {
    while (end > 0 && s[end - 1] == sep)
      --end;
    if (end == 0)
      return;
    // s[end - 1] belongs to the field, so rfind meets the separator in front of it, or none when
    // the field starts s.
    const size_t before = s.rfind(sep, end - 1);
    const size_t begin = before == std::string_view::npos ? 0 : before + 1;
    if (!take(s.substr(begin, end - begin)))
      return;
    end = begin;
  }
}

// With first 2, last 3 and joiner '-', the walk over "a b c d" passes a, takes b, appends "-c" and
// stops there, so d is never visited.
template <typename ForEach>
std::string CollectFields(ForEach forEach, int first, int last, char joiner) {
  std::string result;
  int number = 0;
  bool any = false;
  forEach([&](std::string_view field) {
    ++number;
    if (number >= first && (last == 0 || number <= last)) {
      if (any)
        result += joiner;
      result.append(field);
      any = true;
    }
    return last == 0 || number < last;
  });
  return result;
}

}  // namespace

bool EqualNoCase(std::string_view a, std::string_view b) {
  // Equal sizes are also what keeps b[i] in range below.
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerChar(a[i]) != LowerChar(b[i]))
      return false;
  }
  return true;
}

std::string Trim(std::string_view s) {
  return std::string(TrimView(s));
}

std::string CopyBefore(std::string_view s, char c) {
  // When c is absent find gives npos, and substr cuts that count down to the whole of s.
  return std::string(s.substr(0, s.find(c)));
}

std::string CopyAfter(std::string_view s, char c) {
  const size_t at = s.find(c);
  return std::string(at == std::string_view::npos ? s : s.substr(at + 1));
}

std::string CopyAfterOrEmpty(std::string_view s, char c) {
  const size_t at = s.find(c);
  return at == std::string_view::npos ? std::string() : std::string(s.substr(at + 1));
}

std::string CopyAfterNth(std::string_view s, int n, char c) {
  if (n == 0 || s.empty())
    return {};
  if (n > 0) {
    size_t at = std::string_view::npos;
    for (int i = 0; i < n; ++i) {
      at = s.find(c, at + 1);  // npos + 1 wraps to 0 on the first round
      if (at == std::string_view::npos)
        return {};
    }
    return std::string(s.substr(at + 1));
  }
  // end is the offset of the separator found last. For "a/b/c" and n = -2 it goes from 5 to 3 to
  // 1, and the result is "b/c".
  size_t end = s.size();
  for (int i = 0; i < -n; ++i) {
    // With end at 0, end - 1 would wrap round and rfind would search the whole string again.
    const size_t at = end == 0 ? std::string_view::npos : s.rfind(c, end - 1);
    if (at == std::string_view::npos)
      return std::string(s);
    end = at;
  }
  return std::string(s.substr(end + 1));
}

std::string RightStr(std::string_view s, int n) {
  // Must come before the cast, which would turn a negative n into a huge count.
  if (n <= 0)
    return {};
  const size_t count = static_cast<size_t>(n);
  return std::string(count >= s.size() ? s : s.substr(s.size() - count));
}

std::string GetField(std::string_view s, int n, char sep) {
  // The joiner is never used, because a range of one field has nothing to join.
  return GetFields(s, n, n, ' ', sep);
}

std::string GetFieldRev(std::string_view s, int n, char sep) {
  return GetFieldsRev(s, n, n, ' ', sep);
}

std::string GetFields(std::string_view s, int first, int last, char joiner, char sep) {
  return CollectFields([&](auto take) { ForEachField(s, sep, take); }, first, last, joiner);
}

std::string GetFieldsRev(std::string_view s, int first, int last, char joiner, char sep) {
  return CollectFields([&](auto take) { ForEachFieldRev(s, sep, take); }, first, last, joiner);
}

bool InSepList(std::string_view s, std::string_view list, char sep) {
  bool found = false;
  ForEachField(list, sep, [&](std::string_view field) {
    found = EqualNoCase(field, s);
    return !found;
  });
  return found;
}

// Just one c after the token is removed: "  foo  bar" cut at ' ' returns "foo" and leaves " bar".
// The next call skips what remains in front.
std::string CutToken(std::string& s, char c) {
  const size_t begin = s.find_first_not_of(c);
  if (begin == std::string::npos) {
    s.clear();
    return {};
  }
  const size_t end = s.find(c, begin);
  std::string token = s.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
  if (end == std::string::npos) {
    s.clear();
  } else {
    s.erase(0, end + 1);
  }
  return token;
}

std::string CutLine(std::string& s) {
  const size_t cr = s.find('\r');
  // Without a CR the whole rest is the line and s ends up empty. An LF alone does not end a line
  // here.
  if (cr == std::string::npos) {
    std::string line;
    line.swap(s);
    return line;
  }
  std::string line = s.substr(0, cr);
  const size_t rest = cr + 1 < s.size() && s[cr + 1] == '\n' ? cr + 2 : cr + 1;
  s.erase(0, rest);
  return line;
}

std::string CutWord(std::string& s) {
  // The trimmed view is a tail of s, so the difference in size is the number of leading blanks.
  s.erase(0, s.size() - TrimLeftView(s).size());
  if (s.empty())
    return {};
  // For -"red car" x the closing quote is at 9, so seven bytes from 2 follow the hyphen: the word
  // is -red car and " x" remains. A phrase that is never closed runs to the end of s.
  if (s.size() >= 2 && s[0] == '-' && (s[1] == '"' || s[1] == '\'')) {
    const size_t close = s.find(s[1], 2);
    std::string word(1, '-');
    word.append(s, 2, close == std::string::npos ? std::string::npos : close - 2);
    if (close == std::string::npos) {
      s.clear();
    } else {
      s.erase(0, close + 1);
    }
    return word;
  }
  // Taking the quote itself as the delimiter makes CutToken skip the opening quote and stop at the
  // closing one, so blanks inside the phrase survive.
  const char delimiter = s[0] == '"' || s[0] == '\'' ? s[0] : ' ';
  return CutToken(s, delimiter);
}

void AppendSeparated(std::string& list, std::string_view word, std::string_view separator) {
  if (!list.empty())
    list += separator;
  list += word;
}

int LineCount(std::string_view s) {
  int count = 0;
  for (const char c : s)
    count += c == '\r' ? 1 : 0;
  if (s.empty())
    return count;
  // "a\rb" has one CR and an unfinished last line, giving 2; "a\r\n" gives 1, and an empty text
  // gave 0 above.
  const bool endsInCr = s.back() == '\r';
  const bool endsInCrLf = s.size() >= 2 && s.ends_with("\r\n");
  return endsInCr || endsInCrLf ? count : count + 1;
}

void TrimLineBreak(std::string& s) {
  // The pairs are tested first, or just half of one would go. At most one break is removed:
  // "a\r\n\r\n" becomes "a\r\n".
  if (s.ends_with("\r\n") || s.ends_with("\n\r")) {
    s.resize(s.size() - 2);
  } else if (!s.empty() && (s.back() == '\r' || s.back() == '\n')) {
    s.pop_back();
  }
}

bool EndsWithChar(std::string_view s, char c) {
  return !s.empty() && s.back() == c;
}

int FastPos(std::string_view sub, std::string_view s) {
  // find would report an empty sub at offset 0, that is as position 1; here it counts as not
  // found.
  if (sub.empty() || sub.size() > s.size())
    return 0;
  const size_t at = s.find(sub);
  return at == std::string_view::npos ? 0 : static_cast<int>(at + 1);
}

int SearchPos(std::string_view sub, std::string_view s, int start) {
  if (start <= 0 || sub.empty() || s.empty())
    return 0;
  // The bound keeps every compared piece at full length and ends the loop at once when start lies
  // beyond the text.
  for (size_t at = static_cast<size_t>(start - 1); at + sub.size() <= s.size(); ++at) {
    if (EqualNoCase(s.substr(at, sub.size()), sub))
      return static_cast<int>(at + 1);
  }
  return 0;
}

std::string CopyBetween(std::string_view s, std::string_view startMark, std::string_view endMark) {
  const int begin = SearchPos(startMark, s, 1);
  if (begin == 0)
    return {};
  // Searching behind the start mark keeps it from matching as its own end mark when the two are
  // equal.
  const int end = SearchPos(endMark, s, begin + static_cast<int>(startMark.size()));
  const size_t from = static_cast<size_t>(begin - 1);
  if (end == 0)
    return std::string(s.substr(from));
  // For "x<b>y</b>z" with marks <b> and </b>, begin is 2 and end is 6, so 5 + 4 - 1 = 8 bytes from
  // offset 1 are copied.
  return std::string(s.substr(from, static_cast<size_t>(end - 1) + endMark.size() - from));
}

bool WildMatch(std::string_view pattern, std::string_view s) {
  const std::string p = LowerAscii(pattern);
  const std::string t = LowerAscii(s);
  size_t pi = 0;
  size_t ti = 0;
  size_t starPattern = std::string::npos;  // pattern position just after the latest star
  size_t starText = 0;                     // text position that star's run would end at
  while (ti < t.size()) {
    if (pi < p.size() && p[pi] == '*') {
      // A star first stands for an empty run; each later mismatch returns here and lengthens it by
      // one byte.
      starPattern = ++pi;
      starText = ti;
    } else if (pi < p.size() && (p[pi] == '?' || p[pi] == t[ti])) {
      ++pi;
      ++ti;
    } else if (starPattern != std::string::npos) {
      // Retrying the latest star is enough, because the part before it already matched as early as
      // possible. For "*ab" on "aab", b fails against the second a, the star takes the first a,
      // and the rest matches.
      pi = starPattern;
      ti = ++starText;
    } else {
      return false;
    }
  }
  // Stars left over at the end of the text match empty runs.
  while (pi < p.size() && p[pi] == '*')
    ++pi;
  return pi == p.size();
}

int WildPos(std::string_view pattern, std::string_view s, int start) {
  if (start <= 0)
    start = 1;
  if (static_cast<size_t>(start) > s.size())
    return 0;
  constexpr size_t kNone = std::string_view::npos;
  // tMark is the offset just behind the literal found after a star, pMark the pattern offset just
  // behind the latest star. The plain step is re-entered after a star only through a found
  // literal, so both are set by then.
  size_t t = static_cast<size_t>(start - 1);
  size_t p = 0;
  size_t tMark = kNone;
  size_t pMark = kNone;
  bool afterStar = false;  // which of the two steps runs
  for (;;) {
    const bool patternEnd = p == pattern.size();
    const bool textEnd = t == s.size();
    if (!afterStar) {
      if (patternEnd && textEnd)
        break;
      // The zero byte merely avoids reading past the pattern; the branches test patternEnd before
      // they rely on b.
      const char b = patternEnd ? '\0' : pattern[p];
      if (!patternEnd && b == '*') {
        pMark = ++p;
        afterStar = true;
      } else if (!patternEnd && b == '?') {
        if (textEnd)
          return 0;
        ++p;
        ++t;
      } else if (!patternEnd && !textEnd && s[t] == b) {
        ++p;
        ++t;
      } else if (!patternEnd && textEnd) {
        return 0;
      } else if (tMark != kNone && pMark != kNone) {
        // Either a byte differed or the pattern ended before the text. The search resumes behind
        // the last hit, so for "*ab" in "aab" the second a is tried next and the result is 3.
        t = tMark;
        p = pMark;
        afterStar = true;
      } else {
        return 0;
      }
    } else {
      // A pattern whose last part is a star accepts whatever text remains.
      if (patternEnd)
        break;
      const char b = pattern[p];
      if (b == '*') {
        pMark = ++p;
      } else if (b == '?') {
        if (textEnd)
          return 0;
        ++p;
        ++t;
      } else {
        // The star swallows everything up to the next b, so find can jump straight there.
        const size_t at = s.find(b, t);
        if (at == kNone)
          return 0;
        t = at + 1;
        tMark = t;
        ++p;
        afterStar = false;
      }
    }
  }
  if (tMark != kNone)
    return static_cast<int>(tMark + 1);
  // Without a mark, afterStar is true only if a star was met with no literal behind it.
  return afterStar ? start : 0;
}

std::string LowerAscii(std::string_view s) {
  std::string result(s);
  // Eight bytes at a time: per byte, bit 7 marks A..Z (each addition stays within its byte,
  // and bytes of 128 and above are left out), and moved to bit 5 it lowers the letter.
  constexpr uint64_t kHighBits = 0x8080808080808080ull;
  size_t at = 0;
  for (; at + 8 <= result.size(); at += 8) {
    uint64_t eight = 0;
    std::memcpy(&eight, result.data() + at, sizeof eight);
    // Clearing bit 7 keeps the additions from carrying into the next byte. Adding 0x3F sets bit 7
    // from 'A' (0x41) up, adding 0x25 sets it from 0x5B, just after 'Z', and the letters are the
    // bytes with the first but not the second.
    const uint64_t low = eight & ~kHighBits;
    const uint64_t upper =
        (low + 0x3F3F3F3F3F3F3F3Full) & ~(low + 0x2525252525252525ull) & ~eight & kHighBits;
    eight |= upper >> 2;
    std::memcpy(result.data() + at, &eight, sizeof eight);
  }
  for (; at < result.size(); ++at)
    result[at] = LowerChar(result[at]);
  return result;
}

char LowerChar(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

std::int64_t StrToInt64Def(std::string_view s, std::int64_t def) {
  std::string_view text = TrimView(s);
  // from_chars reads a minus but no plus, so the plus is dropped here; the second test stops "+-5"
  // from being read as -5.
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text[0] == '-')
      return def;
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing text such as in "12a" leaves end short of the end, and a number too big for 64 bits
  // sets error; both give def.
  if (error != std::errc() || end != text.data() + text.size() || text.empty())
    return def;
  return value;
}

bool OnOffToBool(std::string_view s, bool def) {
  const std::string_view text = TrimView(s);
  if (EqualNoCase(text, "On"))
    return true;
  if (EqualNoCase(text, "Off"))
    return false;
  return def;
}

std::string BoolToOnOff(bool b) {
  return b ? "On" : "Off";
}

std::string PadLeft(std::string_view s, char ch, int width) {
  // A string that is already wide enough is returned whole, never cut.
  if (width <= 0 || s.size() >= static_cast<size_t>(width))
    return std::string(s);
  return std::string(static_cast<size_t>(width) - s.size(), ch) + std::string(s);
}

std::string ZeroPad(std::string_view s, int width) {
  return PadLeft(s, '0', width);
}

std::string StrToHex(std::string_view s) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string result;
  result.reserve(s.size() * 2);
  for (const char c : s) {
    // char may be signed, and a negative value shifted right would index before the digits.
    const auto byte = static_cast<unsigned char>(c);
    result += kDigits[byte >> 4];
    result += kDigits[byte & 15];
  }
  return result;
}

std::string ListLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (c == '\r' || c == '\n' || c == '\x1a')
      c = ' ';
  }
  return line;
}

std::string PlainLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    // Without the cast, bytes from 128 up could be negative and count as below 32, which would
    // blank out parts of multi-byte characters.
    if (static_cast<unsigned char>(c) < 32 || c == '\x7f')
      c = ' ';
  }
  return line;
}

char ByteSum(std::string_view s) {
  unsigned sum = 0;
  for (const char c : s)
    sum += static_cast<unsigned char>(c);
  // Bytes 200 and 100 sum to 300, and 44 is returned.
  return static_cast<char>(sum & 255);
}

int CompareStrings(std::string_view a, std::string_view b, bool caseSensitive) {
  const size_t length = std::min(a.size(), b.size());
  // FirstDifference compares raw bytes, so it also stops where only the case differs; the loop
  // then goes on behind that byte. Ignoring case, "abC" and "ABd" pass offsets 0 and 1 and are
  // decided by C before D.
  for (size_t i = FirstDifference(a, b, 0, length); i < length;
       i = FirstDifference(a, b, i + 1, length)) {
    unsigned x = static_cast<unsigned char>(a[i]);
    unsigned y = static_cast<unsigned char>(b[i]);
    if (!caseSensitive) {
      // The direction of folding affects the order: raised, 'a' (65) sorts before '_' (95), while
      // lowered letters would sort after it.
      if (x >= 'a' && x <= 'z')
        x -= 32;
      if (y >= 'a' && y <= 'z')
        y -= 32;
    }
    if (x != y)
      return x < y ? -1 : 1;
  }
  // With no difference in the shared length, the shorter string is a prefix of the other and sorts
  // first.
  if (a.size() == b.size())
    return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace brindle
