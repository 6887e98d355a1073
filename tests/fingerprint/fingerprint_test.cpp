#include "fingerprint/fingerprint.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/character_table.h"
#include "support/temp_dir.h"
#include "util/encoding.h"
#include "util/md5.h"
#include "util/strlist.h"
#include "util/strtools.h"

namespace brindle {
namespace {

std::string Lines(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words)
    text += word + "\r\n";
  return text;
}

// The counting rules transcribed step by step over the string list, as the reference for the
// one-pass counter: a bisection lookup for every phrase length at every position.
std::vector<TKeywordCount> ReferenceCount(const std::string& dictionaryText,
                                          const std::string& text) {
  TStrList dictionary;
  dictionary.SetText(dictionaryText, false);
  dictionary.SetSorted(true);
  size_t width = 20;
  for (int i = 0; i < dictionary.Count(); ++i) {
    width = std::max(width, dictionary.Get(i).size());
  }
  // GB18030's four-byte characters, read from the start: their digits are word bytes and no
  // keyword starts after their first byte.
  std::vector<bool> fourByteDigit(text.size()), insideChar(text.size());
  const auto lead = [&text](size_t i) {
    return static_cast<unsigned char>(text[i]) >= 0x81 &&
           static_cast<unsigned char>(text[i]) <= 0xFE;
  };
  const auto digit = [&text](size_t i) { return text[i] >= '0' && text[i] <= '9'; };
  for (size_t i = 0; i < text.size();) {
    if (!lead(i) || i + 1 >= text.size()) {
      ++i;
    } else if (i + 3 < text.size() && digit(i + 1) && lead(i + 2) && digit(i + 3)) {
      fourByteDigit[i + 1] = fourByteDigit[i + 3] = true;
      insideChar[i + 1] = insideChar[i + 2] = insideChar[i + 3] = true;
      i += 4;
    } else {
      i += 2;
    }
  }
  const auto isBreakAt = [&text, &fourByteDigit](size_t at) {
    const auto b = static_cast<unsigned char>(text[at]);
    return !fourByteDigit[at] && !((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b >= 129);
  };
  TStrBasic counts;
  counts.NoDuplicates = true;
  counts.Sorted = true;
  const auto count = [&counts](const std::string& keyword) {
    int index = -1;
    if (counts.Find(keyword, index)) {
      counts.IncValue(index, 1);
    } else {
      counts.AddValue(keyword, 1);
    }
  };
  for (size_t i = 1; i + 1 <= text.size(); ++i) {  // 1-based, as the rules count
    if (isBreakAt(i - 1) || insideChar[i - 1])
      continue;
    std::string chunk = text.substr(i - 1, width);
    for (size_t k = 0; k < chunk.size(); ++k) {
      if (isBreakAt(i - 1 + k)) {
        chunk.resize(k);
        break;
      }
    }
    bool phrase = false;
    for (size_t n = chunk.size(); n >= 3; --n) {
      if (dictionary.Contains(chunk.substr(0, n))) {
        count(chunk.substr(0, n));
        i += n - 1;
        phrase = true;
        break;
      }
    }
    if (phrase)
      continue;
    bool ascii = chunk.size() >= 2;
    for (const char c : chunk)
      ascii = ascii && static_cast<unsigned char>(c) < 129;
    if (ascii) {
      count(chunk);
      i += chunk.size() - 1;
    }
  }
  counts.Ascending = false;
  counts.SortByValue();
  std::vector<TKeywordCount> result;
  for (int i = 0; i < counts.Count(); ++i)
    result.push_back({counts.Get(i), counts.GetValue(i)});
  return result;
}

TEST(KeywordText, PlainWordsWithAnEmptyDictionary) {
  const TKeywordDictionary none;
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      // Digits and the underscore break words, single letters are no words, equal counts come
      // in descending order.
      {"Hello hello WORLD x1 ab_cd", Lines({"hello", "world", "cd", "ab"})},
      {"1234 _ x y z !", ""},
      // A run of letters longer than W is counted in pieces of W bytes.
      {std::string(45, 'q'), Lines({std::string(20, 'q'), std::string(5, 'q')})},
      // The last byte never starts a word; a two-letter word at the end counts.
      {"x ab", Lines({"ab"})},
  };
  for (const auto& c : cases)
    EXPECT_EQ(KeywordText(none, c.text), c.expected) << c.text;
}

TEST(KeywordText, SelectsUpTo16RepeatedOrUpTo7Keywords) {
  const TKeywordDictionary none;
  std::string repeated;
  for (char c = 'a'; c < 'a' + 20; ++c)
    repeated += std::string(2, c) + ' ' + std::string(2, c) + ' ';
  std::string withSingles = repeated + "vv ww xx yy zz";
  EXPECT_EQ(LineCount(KeywordText(none, withSingles)), 16);
  // The 16 taken are the repeated words, highest keyword first.
  EXPECT_TRUE(KeywordText(none, withSingles).starts_with("tt\r\nss\r\n"));

  const std::string fewRepeated = "aa aa bb bb cc cc dd ee ff gg hh ii jj kk ll mm";
  EXPECT_EQ(KeywordText(none, fewRepeated), Lines({"cc", "bb", "aa", "mm", "ll", "kk", "jj"}));

  // Counts past 63 (beyond the tally of small counts): by count, and equal ones by keyword.
  std::string growing;
  std::string even;
  std::vector<std::string> byCount;
  std::vector<std::string> byKeyword;
  for (int k = 0; k < 20; ++k) {
    const std::string word(2, static_cast<char>('a' + k));
    for (int n = 0; n < 64 + k; ++n)
      growing += word + ' ';
    for (int n = 0; n < 70; ++n)
      even += word + ' ';
  }
  for (int k = 19; k > 3; --k) {
    byCount.emplace_back(2, static_cast<char>('a' + k));
    byKeyword.emplace_back(2, static_cast<char>('a' + k));
  }
  EXPECT_EQ(KeywordText(none, growing), Lines(byCount));
  EXPECT_EQ(KeywordText(none, even + "zz zz"), Lines(byKeyword));
}

TEST(KeywordText, DictionaryPhrasesComeBeforePlainWords) {
  // GBK: B5 E7 C4 D4 is one two-character word.
  const TKeywordDictionary dictionary(
      DictionaryTextFromWordList(Lines({"\xB5\xE7\xC4\xD4", "Data", "datab"})));
  EXPECT_EQ(KeywordText(dictionary, "database DATA"), Lines({"datab", "data", "ase"}));
  // Chinese bytes count only where an entry begins; the rest is stepped over.
  EXPECT_EQ(KeywordText(dictionary, "\xC4\xE3\xB5\xE7\xC4\xD4\xC4\xE3"),
            Lines({"\xB5\xE7\xC4\xD4"}));
}

// GB18030's four-byte characters are whole in the keyword scan: their digits do not break a
// dictionary phrase.
TEST(KeywordText, FourByteCharactersAreWhole) {
  const std::string data = "\xCA\xFD\xBE\xDD";  // "数据"
  for (const test::TCharacter& character : test::kCharacterTable) {
    const std::string phrase = character.stored + data;
    const TKeywordDictionary dictionary(DictionaryTextFromWordList(Lines({phrase})));
    EXPECT_EQ(KeywordText(dictionary, "x " + phrase + " 1" + phrase), Lines({phrase})) << phrase;
  }
}

TEST(PostFingerprint, FormAndInvariance) {
  const TKeywordDictionary none;
  const std::string empty = PostFingerprint(none, "12 + 34 = 46");
  EXPECT_EQ(empty, Radix64Encode(Md5Digest("") + std::string(1, '\0')));
  EXPECT_EQ(empty.size(), 23u);
  EXPECT_EQ(empty.find(' '), std::string::npos);

  const std::string text = "Form create form CREATE paint";
  EXPECT_EQ(PostFingerprint(none, text), PostFingerprint(none, "PAINT create FORM Create form"));
  EXPECT_NE(PostFingerprint(none, text), PostFingerprint(none, text + " paint"));
  const std::string keywords = Lines({"form", "create", "paint"});
  EXPECT_EQ(PostFingerprint(none, text),
            Radix64Encode(Md5Digest(keywords) + std::string(1, ByteSum(keywords))));
}

// Every two-byte code of GBK's layout (lead byte 0x81..0xFE, trail byte 0x40..0x7E or
// 0x80..0xFE), with the separator `between` after each.
std::string EveryGbkPair(const std::string& between) {
  std::string text;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F)
        continue;
      text += static_cast<char>(lead);
      text += static_cast<char>(trail);
      text += between;
    }
  }
  return text;
}

// Texts that hold only GBK characters keep the fingerprints they had before four-byte
// characters were known: digits beside double-byte characters still break words.
TEST(PostFingerprint, GbkOnlyTextsKeepTheirFingerprints) {
  // "数据库", "连接池", "实现" and an ASCII phrase.
  const TKeywordDictionary dictionary(
      DictionaryTextFromWordList(Lines({"\xCA\xFD\xBE\xDD\xBF\xE2", "\xC1\xAC\xBD\xD3\xB3\xD8",
                                        "\xCA\xB5\xCF\xD6", "form create"})));
  std::string digitsBetween;
  for (int digit = 0; digit < 10; ++digit)
    digitsBetween += EveryGbkPair(std::string(1, static_cast<char>('0' + digit)));
  const std::string sentences =
      "\xCA\xFD\xBE\xDD\xBF\xE2"
      "1\xC1\xAC\xBD\xD3\xB3\xD8"
      "2\xCA\xFD\xBE\xDD\xBF\xE2"
      "\xC1\xAC\xBD\xD3\xB3\xD8"
      "30\xCA\xB5\xCF\xD6"
      "9 Form Create form CREATE\r\n"
      "\xCA\xB5\xCF\xD6"
      "12\xCA\xB5\xCF\xD6\xCA\xFD\xBE\xDD\xBF\xE2"
      "7x";
  const struct {
    std::string text;
    const char* fingerprint;
  } cases[] = {
      {EveryGbkPair(""), "WOtqXPw7yT2p7S7Scqu2Ut7"},
      {EveryGbkPair(" abc "), "tuqMUP84AurbT_kqJLSUIje"},
      {digitsBetween, "WOtqXPw7yT2p7S7Scqu2Ut7"},
      {sentences + sentences + EveryGbkPair("1"), "jQGGpWMUw4DRSIKEAdymCF6"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PostFingerprint(dictionary, c.text), c.fingerprint)
        << KeywordText(dictionary, c.text);
}

TEST(PostFingerprint, BadInputGivesAFingerprint) {
  std::mt19937 random(5);
  std::string binary(100000, '\0');
  for (char& c : binary)
    c = static_cast<char>(random());
  EXPECT_EQ(PostFingerprint(TKeywordDictionary(Lines({"abc"})), binary).size(), 23u);
  // A 50 MB post of one letter run: 2.5 million pieces of W letters.
  const std::string huge(50 * 1024 * 1024 + 8, 'k');
  EXPECT_EQ(KeywordText(TKeywordDictionary(), huge), Lines({std::string(20, 'k'), "kkkkkkkk"}));
}

// A random dictionary text and post text: ASCII and GBK, entries of every length (some longer
// than 20, so W grows, some with capitals, some with breaks inside), long letter runs.
struct TRandomCase {
  std::string dictionaryText;
  std::string text;
};

TRandomCase RandomCase(std::mt19937& random, int round) {
  const auto pick = [&random](size_t n) { return static_cast<size_t>(random() % n); };
  const std::string letters = "abcAB";
  const std::string high = "\xB0\xA1\xC4\xE3\x81";
  const auto randomWord = [&](size_t length) {
    std::string word;
    for (size_t k = 0; k < length; ++k) {
      word += pick(3) == 0 ? high[pick(high.size())] : letters[pick(letters.size())];
    }
    return word;
  };
  std::vector<std::string> entries;
  const size_t entryCount = pick(40);
  for (size_t k = 0; k < entryCount; ++k) {
    std::string entry = randomWord(1 + pick(round % 3 == 0 ? 30 : 8));
    if (pick(10) == 0)
      entry.insert(pick(entry.size()), "_");
    if (pick(8) == 0)
      entry += pick(2) == 0 ? "\x94\x39\xFC\x36" : "\xFC\x36";
    entries.push_back(entry);
  }
  TRandomCase made;
  // Mostly sorted as a dictionary file is; sometimes in the order given.
  made.dictionaryText =
      round % 4 == 0 ? Lines(entries) : DictionaryTextFromWordList(Lines(entries));
  std::string& text = made.text;
  while (text.size() < 400) {
    switch (pick(6)) {
      case 4: {
        // GB18030 four-byte characters, and a lead byte and digit that is none.
        const char* const forms[] = {"\x94\x39\xFC\x36", "\x95\x32\x82\x36", "\x81\x30"};
        text += forms[pick(3)];
        break;
      }
      case 0:
        if (!entries.empty())
          text += entries[pick(entries.size())];
        break;
      case 1:
        text += std::string(1 + pick(60), letters[pick(letters.size())]);
        break;
      case 2:
        text += " _1.\r\n"[pick(6)];
        break;
      default:
        text += randomWord(1 + pick(12));
    }
  }
  return made;
}

// A random case of a wider alphabet: entries made of GBK double-byte characters and ASCII
// letters that share beginnings and endings (so that phrases overlap and contain one another,
// and trie nodes have many children), texts of those entries in any letter case, cut and
// joined anywhere, between every kind of break byte (NUL, CR, LF, byte 26, ESC, 128, digits),
// high bytes alone, and GB18030 four-byte characters.
TRandomCase RandomOverlapCase(std::mt19937& random) {
  const auto pick = [&random](size_t n) { return static_cast<size_t>(random() % n); };
  const auto character = [&]() -> std::string {
    switch (pick(4)) {
      case 0:
        return std::string(1, static_cast<char>("abcdeXYZ"[pick(8)]));
      case 1: {
        const char pair[] = {static_cast<char>(0x81 + pick(12)),
                             static_cast<char>(0x40 + pick(2) * 0x40 + pick(14)), 0};
        return pair;
      }
      default: {
        const char pair[] = {static_cast<char>(0xB0 + pick(3)), static_cast<char>(0xA1 + pick(12)),
                             0};
        return pair;
      }
    }
  };
  std::vector<std::string> entries;
  const size_t entryCount = 1 + pick(120);
  for (size_t k = 0; k < entryCount; ++k) {
    std::string entry;
    if (!entries.empty() && pick(3) == 0) {
      // A beginning or an ending of another entry, with more on the other side.
      const std::string& other = entries[pick(entries.size())];
      const size_t cut = pick(other.size() + 1);
      entry = pick(2) == 0 ? other.substr(0, cut) + character() : character() + other.substr(cut);
    } else {
      for (size_t n = 1 + pick(6); n > 0; --n)
        entry += character();
    }
    entries.push_back(entry);
  }
  TRandomCase made;
  made.dictionaryText = DictionaryTextFromWordList(Lines(entries));
  const std::string breaks("\0\r\n\x1A\x1B\x80 7,_", 11);
  std::string& text = made.text;
  for (size_t parts = 20 + pick(200); parts > 0; --parts) {
    switch (pick(7)) {
      case 0:
      case 1:
      case 2: {
        std::string entry = entries[pick(entries.size())];
        for (char& c : entry) {
          if (pick(3) == 0 && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        }
        text += pick(4) == 0 ? entry.substr(pick(entry.size() + 1)) : entry;
        break;
      }
      case 3:
        text += breaks[pick(breaks.size())];
        break;
      case 4:
        text += static_cast<char>(0x81 + pick(0x7F));
        break;
      case 5:
        text += pick(2) == 0 ? "\x94\x39\xFC\x36" : "\x81\x30\x81\x30";
        break;
      default:
        text += character();
    }
  }
  return made;
}

TEST(CountKeywords, OnePassAgreesWithTheRules) {
  std::mt19937 random(2024);
  for (int round = 0; round < 300; ++round) {
    const TRandomCase c = RandomCase(random, round);
    const TKeywordDictionary dictionary(c.dictionaryText);
    const std::string lowered = LowerAscii(c.text);
    ASSERT_EQ(CountKeywords(dictionary, lowered), ReferenceCount(c.dictionaryText, lowered))
        << "round " << round;
  }
}

// Overlapping phrases, phrases inside phrases and inside letter runs, every break byte: the
// scan finds the same keywords as a lookup of every phrase length at every position.
TEST(CountKeywords, OverlappingPhrasesAgreeWithTheRules) {
  std::mt19937 random(4242);
  for (int round = 0; round < 400; ++round) {
    const TRandomCase c = RandomOverlapCase(random);
    const TKeywordDictionary dictionary(c.dictionaryText);
    const std::string lowered = LowerAscii(c.text);
    ASSERT_EQ(CountKeywords(dictionary, lowered), ReferenceCount(c.dictionaryText, lowered))
        << "round " << round;
    std::string expected;
    const std::vector<TKeywordCount> all = ReferenceCount(c.dictionaryText, lowered);
    for (size_t p = 0; p < all.size(); ++p) {
      if ((all[p].count >= 2 && p > 15) || (all[p].count == 1 && p > 6))
        break;
      expected += all[p].keyword + "\r\n";
    }
    ASSERT_EQ(KeywordText(dictionary, c.text), expected) << "round " << round;
  }
}

// One dictionary fingerprints on several threads at once as on one.
TEST(PostFingerprint, ThreadsShareADictionary) {
  std::mt19937 random(77);
  const TRandomCase shape = RandomOverlapCase(random);
  const TKeywordDictionary dictionary(shape.dictionaryText);
  std::vector<std::string> texts;
  for (int k = 0; k < 64; ++k)
    texts.push_back(RandomOverlapCase(random).text + shape.text);
  std::vector<std::string> alone;
  for (const std::string& text : texts)
    alone.push_back(PostFingerprint(dictionary, text));
  std::vector<std::vector<std::string>> together(4);
  {
    std::vector<std::jthread> threads;
    for (auto& results : together) {
      threads.emplace_back([&dictionary, &texts, &results] {
        for (int pass = 0; pass < 20; ++pass) {
          for (const std::string& text : texts)
            results.push_back(PostFingerprint(dictionary, text));
        }
      });
    }
  }
  for (const auto& results : together) {
    ASSERT_EQ(results.size(), texts.size() * 20);
    for (size_t k = 0; k < results.size(); ++k)
      ASSERT_EQ(results[k], alone[k % texts.size()]);
  }
}

// The selected keywords are the first of the whole count by the selection's rule, whatever
// picks them: up to 16 repeated ones, or the repeated ones and single ones up to 7.
TEST(KeywordText, SelectionAgreesWithTheWholeCount) {
  std::mt19937 random(36);
  for (int round = 0; round < 600; ++round) {
    TRandomCase c = RandomCase(random, round);
    // Short texts too, with fewer keywords than the selection takes.
    if (round % 5 == 0)
      c.text.resize(random() % 40);
    const std::vector<TKeywordCount> all = ReferenceCount(c.dictionaryText, LowerAscii(c.text));
    std::string expected;
    for (size_t p = 0; p < all.size(); ++p) {
      if ((all[p].count >= 2 && p > 15) || (all[p].count == 1 && p > 6))
        break;
      expected += all[p].keyword + "\r\n";
    }
    ASSERT_EQ(KeywordText(TKeywordDictionary(c.dictionaryText), c.text), expected)
        << "round " << round;
  }
}

TEST(Dictionary, FileFormRoundTripsAndOrders) {
  const std::string text = DictionaryTextFromWordList("b\nA\r\n\r\n a \r_x\nB\n");
  EXPECT_EQ(text, Lines({"A", "b", "_x"}));
  EXPECT_EQ(DecodeDictionary(EncodeDictionary(text)), text);
  for (const char c : EncodeDictionary(text))
    EXPECT_LT(static_cast<unsigned char>(c), 128);
  EXPECT_EQ(DecodeDictionary(""), "");

  const TKeywordDictionary dictionary(text);
  EXPECT_TRUE(dictionary.Contains("a"));
  EXPECT_TRUE(dictionary.Contains("B"));
  EXPECT_FALSE(dictionary.Contains("c"));
  EXPECT_EQ(dictionary.Width(), 20u);
  EXPECT_EQ(TKeywordDictionary(Lines({std::string(33, 'z')})).Width(), 33u);
}

TEST(Dictionary, CorruptFileRaisesAndIsReadAgain) {
  test::TTempDir dir;
  const std::string path = dir / "MD5Data.dat";
  test::WriteBytes(path, std::string(40, '\x11'));
  TFingerprinter fingerprinter(path);
  EXPECT_THROW(
      {
        try {
          fingerprinter.PostFingerprint("x");
        } catch (const std::exception& error) {
          EXPECT_STREQ(error.what(), "SDecomp: Data Error!");
          throw;
        }
      },
      std::exception);
  test::WriteBytes(path, EncodeDictionary(Lines({"abcd"})));
  EXPECT_EQ(fingerprinter.KeywordText("xabcdx abcd"), Lines({"xabcdx", "abcd"}));
  // Loaded once: a later change of the file is not seen in this run.
  test::WriteBytes(path, "");
  EXPECT_TRUE(fingerprinter.Dictionary().Contains("abcd"));

  TFingerprinter missing(dir / "none.dat");
  EXPECT_EQ(missing.Dictionary().Size(), 0u);
}

}  // namespace
}  // namespace brindle
