#include "fingerprint/keyword_automaton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {
namespace {

// The phrases (entries of at least 3 bytes) that end at each position of `text`, longest
// first, as the automaton reports them after reading up to there.
std::vector<std::vector<std::string>> MatchesAt(const TKeywordAutomaton& automaton,
                                                std::string_view text) {
  std::vector<std::vector<std::string>> found(text.size());
  TKeywordAutomaton::TState state = TKeywordAutomaton::kStart;
  for (size_t end = 0; end < text.size(); ++end) {
    state = automaton.Step(state, static_cast<unsigned char>(text[end]));
    for (auto phrase = automaton.LongestMatch(state); phrase != TKeywordAutomaton::kStart;
         phrase = automaton.ShorterMatch(phrase)) {
      found[end].emplace_back(
          text.substr(end + 1 - automaton.Depth(phrase), automaton.Depth(phrase)));
    }
  }
  return found;
}

// The same by comparing every entry with the text before each position.
std::vector<std::vector<std::string>> ReferenceMatchesAt(std::vector<std::string> entries,
                                                         std::string_view text) {
  std::sort(entries.begin(), entries.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() > b.size() : a < b;
  });
  entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
  std::vector<std::vector<std::string>> found(text.size());
  for (size_t end = 0; end < text.size(); ++end) {
    for (const std::string& entry : entries) {
      if (entry.size() >= 3 && entry.size() <= end + 1 &&
          text.substr(end + 1 - entry.size(), entry.size()) == entry) {
        found[end].push_back(entry);
      }
    }
  }
  return found;
}

TEST(KeywordAutomaton, ReportsEveryPhraseEndingAtEachPosition) {
  const struct {
    std::vector<std::string> entries;
    std::string text;
  } cases[] = {
      // Phrases inside phrases, at their start, middle and end; 1- and 2-byte entries are
      // entries but no phrases.
      {{"abcde", "bcd", "cde", "abc", "de", "e"}, "xabcdeabcdbcde"},
      // A failure back into a long partial match.
      {{"aaab", "aab", "aaaa"}, "aaaaaab aaab"},
      {{"\xB5\xE7\xC4\xD4", "\xC4\xD4\xB5\xE7", "\xE7\xC4\xD4"},
       "\xB5\xE7\xC4\xD4\xB5\xE7\xC4\xD4"},
      {{}, "abc"},
  };
  for (const auto& c : cases) {
    const TKeywordAutomaton automaton(
        std::vector<std::string_view>(c.entries.begin(), c.entries.end()));
    EXPECT_EQ(MatchesAt(automaton, c.text), ReferenceMatchesAt(c.entries, c.text)) << c.text;
  }
}

// Random entries over a small alphabet share beginnings and endings everywhere; over a wide
// one, nodes have many children (looked up in a row of 256 rather than a list).
TEST(KeywordAutomaton, RandomEntriesAgreeWithTheReference) {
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
    const TKeywordAutomaton automaton(
        std::vector<std::string_view>(entries.begin(), entries.end()));
    ASSERT_EQ(MatchesAt(automaton, text), ReferenceMatchesAt(entries, text)) << "round " << round;
    for (const std::string& entry : entries)
      ASSERT_TRUE(automaton.Contains(entry)) << entry;
    EXPECT_FALSE(automaton.Contains(""));
  }
}

TEST(KeywordAutomaton, NumbersEachDistinctPhraseOnce) {
  const std::vector<std::string_view> entries = {"abc", "abcd", "ab", "abc", "xyz"};
  const TKeywordAutomaton automaton(entries);
  EXPECT_EQ(automaton.PhraseCount(), 3u);
  EXPECT_EQ(automaton.LongestEntry(), 4u);
  std::vector<uint32_t> numbers;
  for (const std::string_view text : {"abc", "abcd", "xyz"}) {
    TKeywordAutomaton::TState state = TKeywordAutomaton::kStart;
    for (const char c : text)
      state = automaton.Step(state, static_cast<unsigned char>(c));
    numbers.push_back(automaton.PhraseNumber(automaton.LongestMatch(state)));
  }
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(numbers, (std::vector<uint32_t>{0, 1, 2}));
}

}  // namespace
}  // namespace brindle
