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

constexpr size_t kMinPhrase = 3;
// Node numbers fill 24 bits of an edge key.
constexpr size_t kMaxNodes = size_t{1} << 24;

uint64_t EdgeKey(uint32_t node, unsigned char byte) {
  return static_cast<uint64_t>(((node << 8) | byte) + 1) << 32;
}

size_t EdgeSlot(uint64_t key, size_t mask) {
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & mask;
}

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

TKeywordDictionary::TKeywordDictionary() : terminal_(1, 0) {}

TKeywordDictionary::TKeywordDictionary(std::string_view text) : TKeywordDictionary() {
  // Letter case never matters to the comparison, so the lower-cased lines stand for the
  // entries.
  const std::string lowered = LowerAscii(text);
  const std::vector<std::string_view> entries = TextLines(lowered);
  size_ = entries.size();
  size_t bytes = 0;
  for (const std::string_view entry : entries) {
    width_ = std::max(width_, entry.size());
    bytes += entry.size();
  }
  size_t slots = 1024;
  while (slots < bytes * 2)
    slots *= 2;
  edges_.assign(slots, 0);
  terminal_.reserve(bytes + 1);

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
  for (const std::string_view entry : entries) {
    if (ascending || reachable(entry))
      AddPhrase(entry);
  }
}

uint32_t TKeywordDictionary::Child(uint32_t node, unsigned char byte) const {
  if (node == 0)
    return rootChildren_[byte];
  const uint64_t key = EdgeKey(node, byte);
  const size_t mask = edges_.size() - 1;
  for (size_t slot = EdgeSlot(key, mask);; slot = (slot + 1) & mask) {
    const uint64_t edge = edges_[slot];
    if ((edge & 0xFFFFFFFF00000000ull) == key)
      return static_cast<uint32_t>(edge);
    if (edge == 0)
      return 0;
  }
}

void TKeywordDictionary::AddPhrase(std::string_view lowered) {
  uint32_t node = 0;
  for (const char c : lowered) {
    const auto byte = static_cast<unsigned char>(c);
    uint32_t child = Child(node, byte);
    if (child == 0) {
      if (terminal_.size() >= kMaxNodes) {
        throw std::length_error("The keyword dictionary is too large");
      }
      child = static_cast<uint32_t>(terminal_.size());
      terminal_.push_back(0);
      if (node == 0) {
        rootChildren_[byte] = child;
      } else {
        // The table has twice as many slots as the entries have bytes: never full.
        const uint64_t key = EdgeKey(node, byte);
        const size_t mask = edges_.size() - 1;
        size_t slot = EdgeSlot(key, mask);
        while (edges_[slot] != 0)
          slot = (slot + 1) & mask;
        edges_[slot] = key | child;
      }
    }
    node = child;
  }
  terminal_[node] = 1;
}

bool TKeywordDictionary::Contains(std::string_view s) const {
  if (s.empty())
    return false;
  uint32_t node = 0;
  for (const char c : s) {
    node = Child(node, static_cast<unsigned char>(LowerChar(c)));
    if (node == 0)
      return false;
  }
  return terminal_[node] != 0;
}

TKeywordDictionary::TPhrase TKeywordDictionary::LongestPhrase(std::string_view lowered) const {
  // The id of an entry is the trie node where it ends.
  TPhrase longest{0, 0};
  uint32_t node = 0;
  for (size_t length = 1; length <= lowered.size(); ++length) {
    node = Child(node, static_cast<unsigned char>(lowered[length - 1]));
    if (node == 0)
      break;
    if (terminal_[node] != 0 && length >= kMinPhrase)
      longest = {length, node};
  }
  return longest;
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
