#include "fingerprint/keyword_trie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {
namespace {

// The length of the longest phrase (entry of at least 3 bytes) at each position of `text`, as
// the trie finds it (0: none).
std::vector<size_t> PhrasesAt(const TKeywordTrie& trie, std::string_view text) {
  std::vector<size_t> found;
  for (size_t at = 0; at < text.size(); ++at) {
    const TKeywordTrie::TNodeId phrase = trie.LongestPhrase(text.substr(at));
    found.push_back(phrase == TKeywordTrie::kRoot ? 0 : trie.Length(phrase));
  }
  return found;
}

// The same by comparing every entry with the text at each position.
std::vector<size_t> ReferencePhrasesAt(const std::vector<std::string>& entries,
                                       std::string_view text) {
  std::vector<size_t> found;
  for (size_t at = 0; at < text.size(); ++at) {
    size_t longest = 0;
    for (const std::string& entry : entries) {
      if (entry.size() >= 3 && text.substr(at).starts_with(entry))
        longest = std::max(longest, entry.size());
    }
    found.push_back(longest);
  }
  return found;
}

TKeywordTrie TrieOf(const std::vector<std::string>& entries) {
  return TKeywordTrie(std::vector<std::string_view>(entries.begin(), entries.end()));
}

TEST(KeywordTrie, FindsTheLongestPhraseAtEachPosition) {
  const struct {
    std::vector<std::string> entries;
    std::string text;
  } cases[] = {
      // Phrases inside phrases and sharing beginnings; 1- and 2-byte entries are entries but
      // no phrases; a walk that goes past the longest phrase and dies.
      {{"abcde", "bcd", "cde", "abc", "de", "e", "abcdefgh"}, "xabcdeabcdbcdeabcdefg"},
      {{"aaab", "aab", "aaaa"}, "aaaaaab aaab"},
      {{"\xB5\xE7\xC4\xD4", "\xC4\xD4\xB5\xE7", "\xE7\xC4\xD4"},
       "\xB5\xE7\xC4\xD4\xB5\xE7\xC4\xD4"},
      {{}, "abc"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PhrasesAt(TrieOf(c.entries), c.text), ReferencePhrasesAt(c.entries, c.text))
        << c.text;
}

// Random entries over a small alphabet share beginnings everywhere; over a wide one, nodes
// have many children (looked up in a row of 256 rather than a list).
TEST(KeywordTrie, RandomEntriesAgreeWithTheReference) {
  std::mt19937 random(9);
  for (int round = 0; round < 200; ++round) {
    const size_t alphabet = round % 2 == 0 ? 3 : 40;
    const auto word = [&](size_t length) {
      std::string w;
      for (size_t k = 0; k < length; ++k)
        w += static_cast<char>(0x61 + random() % alphabet);
      return w;
    };
    std::vector<std::string> entries;
    for (size_t n = random() % 300; n > 0; --n)
      entries.push_back(word(1 + random() % 7));
    const std::string text = word(300);
    const TKeywordTrie trie = TrieOf(entries);
    ASSERT_EQ(PhrasesAt(trie, text), ReferencePhrasesAt(entries, text)) << "round " << round;
    for (const std::string& entry : entries) {
      ASSERT_TRUE(trie.Contains(entry)) << entry;
      ASSERT_TRUE(trie.Begins(static_cast<unsigned char>(entry[0])));
    }
    EXPECT_FALSE(trie.Contains(""));
  }
}

TEST(KeywordTrie, NumbersEachDistinctPhraseOnce) {
  const TKeywordTrie trie = TrieOf({"abc", "abcd", "ab", "abc", "xyz"});
  EXPECT_EQ(trie.PhraseCount(), 3u);
  EXPECT_EQ(trie.LongestEntry(), 4u);
  std::vector<uint32_t> numbers;
  for (const std::string_view text : {"abc", "abcd", "xyz"})
    numbers.push_back(trie.PhraseNumber(trie.LongestPhrase(text)));
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(numbers, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_TRUE(trie.Contains("ab"));
  EXPECT_FALSE(trie.Contains("abx"));
  EXPECT_FALSE(trie.Begins('b'));
}

}  // namespace
}  // namespace brindle
