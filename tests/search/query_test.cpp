#include "search/query.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "search/folded_find.h"
#include "util/strtools.h"

namespace brindle {
namespace {

TEST(MatchesQuery, QueryLanguage) {
  const struct {
    const char* query;
    const char* text;
    bool expected;
  } cases[] = {
      {"form create", "tip_0001 : How to CREATE a Form", true},
      {"form create", "tip_0001 : How to create it", false},
      {"\"form create\"", "tip_0001 : How to CREATE a Form", false},
      {"\"form create\"", "tip_0001 : A FORM Create event", true},
      {"'form create'", "tip_0001 : A FORM Create event", true},
      {"-paint form", "A form without it", true},
      {"-paint form", "OnPaint of a form", false},
      {"-\"on paint\" form", "OnPaint of a form", true},
      {"-\"on paint\" form", "on paint of a form", false},
      {"-'on paint' form", "on paint of a form", false},
      {"tip_0012", "tip_0012 : Hide the taskbar", true},
      {"-", "a - b", true},  // a hyphen alone is an ordinary word
      {"-", "a b", false},
      {"", "anything", false},      // an empty query matches nothing
      {"   ", "anything", true},    // a blank query has no words
      {"form \"", "a form", true},  // the empty word ends the query
      {"\xC0", "\xE0", false},      // only ASCII letters fold
      {"ABC", "xabcx", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesQuery(c.query, c.text, true), c.expected) << c.query << " / " << c.text;
    EXPECT_EQ(MatchesQuery(c.query, c.text, false), c.expected) << c.query << " / " << c.text;
  }
}

// GBK: B0A1 and B0A2 are two characters; 81 61 is one character whose second byte is 'a'.
TEST(MatchesQuery, CharWiseNeverStartsOnASecondByte) {
  const struct {
    const char* query;
    const char* text;
    bool charWise;
    bool bytewise;
  } cases[] = {
      {"\xA1\xB0", "\xB0\xA1\xB0\xA2", false, true},  // across the boundary of two characters
      {"\xB0\xA2", "\xB0\xA1\xB0\xA2", true, true},
      {"a", "\x81\x61", false, true},
      {"a", "\x81\x61 a", true, true},       // a later occurrence at a character start counts
      {"-a", "\x81\x61", true, false},       // exclusions follow the same rule
      {"\x81\x61", "\x81\x41", true, true},  // the text is lower-cased byte by byte
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesQuery(c.query, c.text, true), c.charWise) << c.query << " / " << c.text;
    EXPECT_EQ(MatchesQuery(c.query, c.text, false), c.bytewise) << c.query << " / " << c.text;
  }
}

// The vectorised search against a plain scan, on texts of all lengths around the block size,
// with capitals, high bytes and needles of every length.
TEST(FindFolded, AgreesWithAPlainScan) {
  std::mt19937 random(12345);
  const std::string alphabet = "aAbB\x81\xC1\xE1 zZ";
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 70, ' ');
    for (char& c : text)
      c = alphabet[random() % alphabet.size()];
    std::string needle(1 + random() % 5, ' ');
    for (char& c : needle)
      c = alphabet[random() % alphabet.size()];
    needle = LowerAscii(needle);
    const size_t from = text.empty() ? 0 : random() % (text.size() + 1);
    const size_t expected = LowerAscii(text).find(needle, from);
    ASSERT_EQ(FindFolded(text, needle, from), expected) << text << " / " << needle;
  }
}

// The char-wise rule against a plain scan that walks the characters one by one.
TEST(WordOccurs, AgreesWithAWalkOverTheCharacters) {
  std::mt19937 random(777);
  const std::string alphabet = "a\x81\xB0\xA1\x61 ";
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 40, ' ');
    for (char& c : text)
      c = alphabet[random() % alphabet.size()];
    std::string word(1 + random() % 3, ' ');
    for (char& c : word)
      c = alphabet[random() % alphabet.size()];
    bool expected = false;
    for (size_t at = 0; at < text.size() && !expected;) {
      expected = text.compare(at, word.size(), word) == 0;
      const auto byte = static_cast<unsigned char>(text[at]);
      at += byte >= 0x81 && byte <= 0xFE && at + 1 < text.size() ? 2 : 1;
    }
    ASSERT_EQ(WordOccurs(text, word, true), expected) << text << " / " << word;
  }
}

}  // namespace
}  // namespace brindle
