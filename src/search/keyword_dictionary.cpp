/*
 * Holds the phrases as a trie over lower-cased bytes, so that a lookup costs one step per byte
 * however many phrases there are. Node 0 is the root, and a child of 0 therefore means that there
 * is none. The root's children sit in a plain array, all other edges in one open-addressed hash
 * table that AddPhrase fills and Child probes. The free functions convert dictionary text to and
 * from its stored form and prepare that text from a plain word list.
 */
#include "search/keyword_dictionary.h"

#include <algorithm>

#include "util/compression.h"
#include "util/encoding.h"
#include "util/scramble_keys.h"
#include "util/strlist.h"
#include "util/strtools.h"

namespace brindle {
namespace {

constexpr size_t kMinWidth = 20;
// Applies to LongestPrefix only; Contains also finds shorter phrases.
constexpr size_t kMinPhrase = 3;

// Adding 1 keeps 0 free as the mark of an empty slot. Node 1 with byte 97 gives 256 + 97 + 1 =
// 354.
uint64_t EdgeKey(uint32_t node, unsigned char byte) {
  return ((static_cast<uint64_t>(node) << 8) | byte) + 1;
}

// The mask works as a remainder only while the table size is a power of two, which Rehash
// maintains.
size_t EdgeSlot(uint64_t key, size_t mask) {
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

}  // namespace

// The root's entry exists from the start, so terminal_.size() is the number of the next new node.
TKeywordDictionary::TKeywordDictionary() : terminal_(1, 0) {}

TKeywordDictionary::TKeywordDictionary(std::string_view text) : TKeywordDictionary() {
  // The string list reads the lines; marked sorted without sorting, it finds an entry by
  // bisection, and only the entries that the bisection finds can ever be looked up.
  TStrList list;
  list.SetText(text, false);
  list.SetSorted(true);
  entries_.reserve(static_cast<size_t>(list.Count()));
  for (int i = 0; i < list.Count(); ++i) {
    const std::string& entry = list.Get(i);
    width_ = std::max(width_, entry.size());
    if (list.Contains(entry))
      AddPhrase(LowerAscii(entry));
    entries_.push_back(entry);
  }
}

// Probing stops at the key or at an empty slot. AddPhrase keeps at least half the slots empty, so
// the loop ends.
uint32_t TKeywordDictionary::Child(uint32_t node, unsigned char byte) const {
  if (node == 0)
    return rootChildren_[byte];
  if (edgeKeys_.empty())
    return 0;
  const uint64_t key = EdgeKey(node, byte);
  const size_t mask = edgeKeys_.size() - 1;
  for (size_t slot = EdgeSlot(key, mask);; slot = (slot + 1) & mask) {
    if (edgeKeys_[slot] == key)
      return edgeChildren_[slot];
    if (edgeKeys_[slot] == 0)
      return 0;
  }
}

// Sizes run 1024, 2048, 4096 and so on. Each edge is placed anew, because its slot depends on the
// mask.
void TKeywordDictionary::Rehash() {
  std::vector<uint64_t> keys(std::max<size_t>(1024, edgeKeys_.size() * 2), 0);
  std::vector<uint32_t> children(keys.size(), 0);
  const size_t mask = keys.size() - 1;
  for (size_t old = 0; old < edgeKeys_.size(); ++old) {
    if (edgeKeys_[old] == 0)
      continue;
    size_t slot = EdgeSlot(edgeKeys_[old], mask);
    while (keys[slot] != 0)
      slot = (slot + 1) & mask;
    keys[slot] = edgeKeys_[old];
    children[slot] = edgeChildren_[old];
  }
  edgeKeys_ = std::move(keys);
  edgeChildren_ = std::move(children);
}

void TKeywordDictionary::AddPhrase(std::string_view lowered) {
  uint32_t node = 0;
  for (const char c : lowered) {
    const auto byte = static_cast<unsigned char>(c);
    uint32_t child = Child(node, byte);
    if (child == 0) {
      child = static_cast<uint32_t>(terminal_.size());
      terminal_.push_back(0);
      if (node == 0) {
        rootChildren_[byte] = child;
      } else {
        // Growth comes before the slot is computed, since it changes the mask. With 1024 slots the
        // 512th edge still fits (1024 > 1024 is false) and the 513th doubles the table; an empty
        // table gets its first slots here.
        if ((edgeCount_ + 1) * 2 > edgeKeys_.size())
          Rehash();
        const uint64_t key = EdgeKey(node, byte);
        const size_t mask = edgeKeys_.size() - 1;
        size_t slot = EdgeSlot(key, mask);
        while (edgeKeys_[slot] != 0)
          slot = (slot + 1) & mask;
        edgeKeys_[slot] = key;
        edgeChildren_[slot] = child;
        ++edgeCount_;
      }
    }
    node = child;
  }
  // An empty phrase marks the root, which no lookup reports: Contains rejects empty input and
  // LongestPrefix starts at length 1.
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

// Expects lower-cased input, unlike Contains, which lowers each byte itself. With "car" and
// "carpet" stored, "carpets" gives 6 and "carp" gives 3; 0 means no match.
size_t TKeywordDictionary::LongestPrefix(std::string_view lowered) const {
  size_t longest = 0;
  uint32_t node = 0;
  for (size_t length = 1; length <= lowered.size(); ++length) {
    node = Child(node, static_cast<unsigned char>(lowered[length - 1]));
    if (node == 0)
      break;
    if (terminal_[node] != 0 && length >= kMinPhrase)
      longest = length;
  }
  return longest;
}

// Undoes the steps of EncodeDictionary in reverse order; the bit width 7 and the key must be the
// same in both.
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
  // The stable sort keeps equal words in input order, so the first spelling survives std::unique:
  // the lines "b", "A", "a" become "A" and "b".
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
