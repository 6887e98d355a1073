#include "index/query.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "index/folded_find.h"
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
      // A phrase whose quotes hold the "-" is a word to find: options can be searched.
      {"\"-print0\"", "find . -print0 | xargs -0", true},
      {"\"-print0\"", "find . -print", false},
      {"'-print0'", "find . -print0", true},
      {"  \"-print0\" find", "find . -print0", true},
      {"-\"-print0\" find", "find . -print0", false},  // a "-" before the quotes excludes
      {"-\"-print0\" find", "find . -print", true},
      {"-print0 find", "find . -print0", false},
      {"\"-\"", "a - b", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesQuery(c.query, c.text, true), c.expected) << c.query << " / " << c.text;
    EXPECT_EQ(MatchesQuery(c.query, c.text, false), c.expected) << c.query << " / " << c.text;
  }
}

// Four-byte characters (GB18030) are found by themselves, never by a digit or a byte inside
// them, and an occurrence never ends inside one.
TEST(MatchesQuery, FourByteCharactersAreWhole) {
  const std::string emoji = "\x94\x39\xFC\x36";   // U+1F600
  const std::string korean = "\x83\x36\x84\x33";  // U+D55C
  const std::string text = "tip_0001 : x" + emoji + korean + "\xD6\xD0";
  const struct {
    std::string query;
    bool charWise;
    bool bytewise;
  } cases[] = {
      {emoji, true, true},           {korean, true, true}, {emoji + korean, true, true},
      {"x" + emoji, true, true},     {"9", false, true},   {"6", false, true},
      {"\xFC\x36", false, true},      // the second half of the emoji
      {"\x94\x39", false, true},      // its first half: the match would end inside it
      {"\x36\x83", false, true},      // across two four-byte characters
      {"\x33\xD6\xD0", false, true},  // from inside one into the next character
      {"-9 x", true, false},          // an excluded digit is not found inside it
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesQuery(c.query, text, true), c.charWise) << c.query;
    EXPECT_EQ(MatchesQuery(c.query, text, false), c.bytewise) << c.query;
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

// The vectorised search against a plain scan, on texts of all lengths around the block sizes
// (16 and 32 bytes), with capitals, high bytes and needles of every length.
TEST(FindFolded, AgreesWithAPlainScan) {
  std::mt19937 random(12345);
  const std::string alphabet = "aAbB\x81\xC1\xE1 zZ";
  for (int round = 0; round < 40000; ++round) {
    std::string text(random() % 140, ' ');
    for (char& c : text)
      c = alphabet[random() % alphabet.size()];
    std::string needle(1 + random() % (round % 10 == 0 ? 40 : 5), ' ');
    for (char& c : needle)
      c = alphabet[random() % alphabet.size()];
    needle = LowerAscii(needle);
    const size_t from = text.empty() ? 0 : random() % (text.size() + 1);
    const size_t expected = LowerAscii(text).find(needle, from);
    ASSERT_EQ(FindFolded(text, needle, from), expected) << text << " / " << needle;
  }
}

// The char-wise rule against a plain scan that walks the characters one by one: GB18030's
// two-byte and four-byte (lead byte, digit, lead byte, digit) characters.
TEST(WordOccurs, AgreesWithAWalkOverTheCharacters) {
  std::mt19937 random(777);
  const std::string alphabet = "a\x81\xB0\xA1\x61 1\x30";
  const auto lead = [](char c) {
    return static_cast<unsigned char>(c) >= 0x81 && static_cast<unsigned char>(c) <= 0xFE;
  };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (int round = 0; round < 40000; ++round) {
    std::string text(random() % 40, ' ');
    for (char& c : text)
      c = alphabet[random() % alphabet.size()];
    std::string word(1 + random() % 4, ' ');
    for (char& c : word)
      c = alphabet[random() % alphabet.size()];
    std::vector<bool> boundary(text.size() + 1, false);
    for (size_t at = 0; at < text.size();) {
      boundary[at] = true;
      if (!lead(text[at]) || at + 1 >= text.size()) {
        at += 1;
      } else if (at + 3 < text.size() && digit(text[at + 1]) && lead(text[at + 2]) &&
                 digit(text[at + 3])) {
        at += 4;
      } else {
        at += 2;
      }
    }
    boundary[text.size()] = true;
    bool expected = false;
    for (size_t at = 0; at + word.size() <= text.size() && !expected; ++at) {
      expected =
          boundary[at] && boundary[at + word.size()] && text.compare(at, word.size(), word) == 0;
    }
    ASSERT_EQ(WordOccurs(text, word, true), expected) << text << " / " << word;
  }
}

}  // namespace
}  // namespace brindle
