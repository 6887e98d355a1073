#include "fingerprint/keyword_dictionary.h"

#include <algorithm>
#include <stdexcept>

#include "util/compression.h"
#include "util/encoding.h"
#include "util/scramble_keys.h"
#include "util/strlist.h"
#include "util/strtools.h"

namespace brindle {
namespace {

// The lines of a text as the string list's SetText reads them: a line ends at CR, LF or the
// end; one CR and then one LF after it are skipped; empty lines are left out.
std::vector<std::string_view> TextLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    if (end > at)
      lines.push_back(text.substr(at, end - at));
    at = end;
    if (at < text.size() && text[at] == '\r')
      ++at;
    if (at < text.size() && text[at] == '\n')
      ++at;
  }
  return lines;
}

}  // namespace

TKeywordDictionary::TKeywordDictionary() = default;

TKeywordDictionary::TKeywordDictionary(std::string_view text) {
  // Letter case never matters to the comparison, so the lower-cased lines stand for the
  // entries.
  const std::string lowered = LowerAscii(text);
  const std::vector<std::string_view> entries = TextLines(lowered);
  size_ = entries.size();
  for (const std::string_view entry : entries)
    width_ = std::max(width_, entry.size());

  // The list is searched by bisection without being sorted. In order, the bisection finds
  // every entry; out of order, only the entries it finds can ever be looked up.
  const TStrList order;  // the string list's case-insensitive comparison
  bool ascending = true;
  for (size_t i = 1; i < entries.size() && ascending; ++i) {
    ascending = order.Compare(entries[i - 1], entries[i]) <= 0;
  }
  const auto reachable = [&](std::string_view entry) {
    size_t lo = 0;
    size_t hi = entries.size();
    while (lo < hi) {
      const size_t mid = lo + (hi - lo - 1) / 2;  // (lo + hi) / 2 of the inclusive bounds
      const int c = order.Compare(entries[mid], entry);
      if (c == 0)
        return true;
      if (c < 0) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return false;
  };
  std::vector<std::string_view> found;
  found.reserve(entries.size());
  for (const std::string_view entry : entries) {
    if (ascending || reachable(entry))
      found.push_back(entry);
  }
  trie_ = TKeywordTrie(std::move(found));
}

bool TKeywordDictionary::Contains(std::string_view s) const {
  return trie_.Contains(LowerAscii(s));
}

std::string DecodeDictionary(std::string_view fileContent) {
  return DecompressStr(XorWithKey(JoinBits(fileContent, 7), DictionaryKey()));
}

std::string EncodeDictionary(std::string_view text) {
  return SplitBits(XorWithKey(CompressStr(text, 2), DictionaryKey()), 7);
}

std::string DictionaryTextFromWordList(std::string_view wordList) {
  TStrList lines;
  lines.SetText(wordList, false);
  std::vector<std::string> words;
  words.reserve(static_cast<size_t>(lines.Count()));
  for (int i = 0; i < lines.Count(); ++i) {
    std::string word = Trim(lines.Get(i));
    if (!word.empty())
      words.push_back(std::move(word));
  }
  // The order of the string list's case-insensitive comparison, which the bisection expects.
  const TStrList order;
  std::stable_sort(
      words.begin(), words.end(),
      [&order](const std::string& a, const std::string& b) { return order.Compare(a, b) < 0; });
  const auto last = std::unique(
      words.begin(), words.end(),
      [&order](const std::string& a, const std::string& b) { return order.Compare(a, b) == 0; });
  std::string text;
  for (auto word = words.begin(); word != last; ++word)
    text += *word + "\r\n";
  return text;
}

}  // namespace brindle
