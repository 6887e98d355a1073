/*
 * Runs the string helpers over tables of inputs and expected results, mostly as raw bytes, so GBK
 * and GB18030 text appears as hex escapes. Most tests walk a local array of cases and name the
 * failing row through SCOPED_TRACE or a streamed message. Helpers that cut text from the front
 * change their argument, so those loops work on a copy and check what is left as well as what is
 * returned. Positions and field numbers count from 1, and a search that finds nothing gives 0. Two
 * faster routines, lowercasing and comparison, are checked against plain byte-by-byte results
 * across eight-byte boundaries.
 */
#include "util/strtools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {
namespace {

TEST(StrToolsTest, TrimRemovesControlBytesAndSpacesOnly) {
  // The space between a and b stays, because trimming works inwards from both ends and stops at
  // the first byte to keep. The 0x01 before the final space goes too.
  EXPECT_EQ(Trim(" \t\r\n a b \x01\x20"), "a b");
  EXPECT_EQ(Trim("\xA1\xA1x\xA1\xA1"), "\xA1\xA1x\xA1\xA1");  // GBK full-width blank stays
  EXPECT_EQ(Trim("   "), "");
}

TEST(StrToolsTest, CuttingAtOneCharacter) {
  struct Case {
    std::string s;
    std::string before, after, afterOrEmpty;
  };
  // The cut is at the first separator, so "key=value=x" leaves "value=x". The two "after" helpers
  // differ when there is no separator: CopyAfter returns the whole text, CopyAfterOrEmpty returns
  // nothing.
  const std::vector<Case> cases = {
      {"key=value=x", "key", "value=x", "value=x"},
      {"novalue", "novalue", "novalue", ""},
      {"=lead", "", "lead", "lead"},
      {"trail=", "trail", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s);
    EXPECT_EQ(CopyBefore(c.s, '='), c.before);
    EXPECT_EQ(CopyAfter(c.s, '='), c.after);
    EXPECT_EQ(CopyAfterOrEmpty(c.s, '='), c.afterOrEmpty);
  }
}

TEST(StrToolsTest, CopyAfterNthCountsFromEitherSide) {
  struct Case {
    std::string s;
    int n;
    std::string expected;
  };
  // A positive n counts separators from the left, a negative one from the right, and 0 gives
  // nothing. For "**" with -2, the second star from the right is the first byte, so the text after
  // it is "*".
  const std::vector<Case> cases = {
      {"a*b*c", -1, "c"},
      {"a*b*c", -2, "b*c"},
      {"a*b*c", -3, "a*b*c"},  // too few from the right: all of it
      {"a*b*c", 1, "b*c"},
      {"a*b*c", 2, "c"},
      {"a*b*c", 3, ""},  // too few from the left: nothing
      {"abc", -1, "abc"},
      {"abc", 1, ""},
      {"abc*", 1, ""},  // occurrence at the last byte
      {"abc*", -1, ""},
      {"*abc", -1, "abc"},
      {"**", 2, ""},
      {"**", -2, "*"},
      {"a*b", 0, ""},
      {"", -1, ""},
      {"name*1200*380*Some title", 3, "Some title"},
      {"name*1200*380*Some*title", 3, "Some*title"},
  };
  for (const Case& c : cases) {
    // The same text recurs with different counts, so the trace needs n to tell the rows apart.
    SCOPED_TRACE(c.s + " n=" + std::to_string(c.n));
    EXPECT_EQ(CopyAfterNth(c.s, c.n, '*'), c.expected);
  }
}

TEST(StrToolsTest, RightStr) {
  EXPECT_EQ(RightStr("abcdef", 2), "ef");
  EXPECT_EQ(RightStr("abc", 3), "abc");
  // A count above the length is cut down to the length, while zero and negative counts give an
  // empty string.
  EXPECT_EQ(RightStr("abc", 10), "abc");
  EXPECT_EQ(RightStr("abc", 0), "");
  EXPECT_EQ(RightStr("abc", -1), "");
}

TEST(StrToolsTest, FieldsFromTheLeft) {
  struct Case {
    std::string s;
    char sep;
    int first, last;
    char joiner;
    std::string expected;
  };
  // A run of separators counts as one and leading ones are skipped, so field 2 of "a**b" is "b"
  // and not an empty field. Selected fields are joined with the joiner, not with the original
  // separator: fields 2 to 3 of "a*b*c*d" with '-' give "b-c".
  const std::vector<Case> cases = {
      {"  a  b", ' ', 2, 2, ' ', "b"},
      {"a**b", '*', 2, 2, ' ', "b"},
      {"*a*b*", '*', 1, 1, ' ', "a"},
      {"a*b", '*', 3, 3, ' ', ""},
      {"a*b*c*d", '*', 2, 3, '-', "b-c"},
      {"a*b*c*d", '*', 2, 0, '/', "b/c/d"},  // last 0: to the final field
      {"a*b*c*d", '*', 5, 0, '/', ""},
      {"***", '*', 1, 0, ' ', ""},
      {"", '*', 1, 1, ' ', ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s);
    EXPECT_EQ(GetFields(c.s, c.first, c.last, c.joiner, c.sep), c.expected);
    // A range of one field has nothing to join, so GetField must agree with GetFields there.
    if (c.first == c.last) {
      EXPECT_EQ(GetField(c.s, c.first, c.sep), c.expected);
    }
  }
}

TEST(StrToolsTest, FieldsFromTheRightJoinInTheOrderMet) {
  EXPECT_EQ(GetFieldRev("x/y/z.htm", 1, '/'), "z.htm");
  // The trailing slash adds no empty field: "z.htm" is field 1 from the right and "y" is field 2.
  EXPECT_EQ(GetFieldRev("x/y/z.htm/", 2, '/'), "y");
  EXPECT_EQ(GetFieldRev("x/y", 3, '/'), "");
  EXPECT_EQ(GetFieldsRev("a/b/c/d", 1, 2, '+', '/'), "d+c");
  // Last 0 runs on to the leftmost field. From the right the fields are c, b, a, so starting at 2
  // gives "b a".
  EXPECT_EQ(GetFieldsRev("//a//b//c", 2, 0, ' ', '/'), "b a");
}

TEST(StrToolsTest, InSepListComparesWholeFieldsWithoutCase) {
  const std::string pictures = ".bmp .jpg .jpeg .gif";
  EXPECT_TRUE(InSepList(".JPG", pictures, ' '));
  EXPECT_TRUE(InSepList(".gif", pictures, ' '));
  // ".jp" is the beginning of two list entries, yet a match needs the full field.
  EXPECT_FALSE(InSepList(".jp", pictures, ' '));
  EXPECT_FALSE(InSepList("", pictures, ' '));
  EXPECT_FALSE(InSepList(" .gif", pictures, ' '));  // no trimming
}

TEST(StrToolsTest, CutTokenConsumesTheTextFromTheFront) {
  struct Case {
    std::string s;
    std::string token, rest;
  };
  // Leading separators are skipped, but just one is removed after the token. So "//a/b" leaves
  // "b", while "a//b" leaves "/b" for the next call to skip.
  const std::vector<Case> cases = {
      {"//a/b", "a", "b"}, {"a", "a", ""}, {"a//b", "a", "/b"},
      {"///", "", ""},     {"", "", ""},   {"ab/", "ab", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s);
    // CutToken shortens the string it is given, and the table row is const.
    std::string s = c.s;
    EXPECT_EQ(CutToken(s, '/'), c.token);
    EXPECT_EQ(s, c.rest);
  }
}

TEST(StrToolsTest, CutLineEndsOnlyAtCarriageReturns) {
  struct Case {
    std::string s;
    std::string line, rest;
  };
  // A lone line feed is ordinary text, so "a\nb" comes back whole. A line feed right after the
  // carriage return is consumed with it.
  const std::vector<Case> cases = {
      {"a\r\nb", "a", "b"}, {"a\nb", "a\nb", ""},
      {"a\rb", "a", "b"},   {"a\r\n\nb", "a", "\nb"},  // one LF only
      {"\r\n", "", ""},     {"", "", ""},
  };
  for (const Case& c : cases) {
    std::string s = c.s;
    EXPECT_EQ(CutLine(s), c.line);
    EXPECT_EQ(s, c.rest);
  }
}

TEST(StrToolsTest, CutWordSplitsPlainQuotedAndExcludedWords) {
  struct Case {
    std::string text;
    std::vector<std::string> words;
  };
  // Quotes are dropped and the blanks inside them kept. A minus directly before a quote stays at
  // the front of the word, so an excluded phrase is still recognisable. Without a closing quote,
  // the word runs to the end of the text.
  const std::vector<Case> cases = {
      {"alpha \"two words\" -\"not this\" beta", {"alpha", "two words", "-not this", "beta"}},
      {"  'single quoted' -'gone' x", {"single quoted", "-gone", "x"}},
      {"-\"unclosed phrase", {"-unclosed phrase"}},
      {"\"open end", {"open end"}},
      {"-minus plain", {"-minus", "plain"}},
      {"a   b", {"a", "b"}},
      {"   ", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string s = c.text;
    std::vector<std::string> words;
    // The bound makes the test fail instead of looping forever if CutWord stops consuming text.
    for (int guard = 0; guard < 20; ++guard) {
      std::string word = CutWord(s);
      // Both must be empty to stop: an empty word with text still left is recorded and fails the
      // comparison. Text of blanks alone ends here on the first call, with no words.
      if (word.empty() && s.empty())
        break;
      words.push_back(word);
    }
    EXPECT_EQ(words, c.words);
    EXPECT_EQ(s, "");
  }
}

TEST(StrToolsTest, LineCountAndLineBreaks) {
  struct Case {
    std::string s;
    int lines;
  };
  // As in CutLine, a carriage return ends a line and a line feed alone does not, so "a\nb\n" is
  // one line. Text after the last break counts as a line, but a final break does not open another.
  const std::vector<Case> cases = {
      {"a\r\n", 1}, {"a\r\nb", 2}, {"a\r", 1},      {"a\nb\n", 1},
      {"", 0},      {"a", 1},      {"\r\n\r\n", 2}, {"a\n\r", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LineCount(c.s), c.lines) << testing::PrintToString(c.s);
  }

  // At most one break is removed. CR and LF together count as one in either order, while two equal
  // bytes are two breaks and lose just the last.
  const std::vector<std::pair<std::string, std::string>> breaks = {
      {"a\r\n", "a"},   {"a\n\r", "a"},   {"a\r", "a"}, {"a\n", "a"},
      {"a\n\n", "a\n"}, {"a\r\r", "a\r"}, {"a", "a"},   {"", ""},
  };
  for (const auto& [in, out] : breaks) {
    std::string s = in;
    TrimLineBreak(s);
    EXPECT_EQ(s, out) << testing::PrintToString(in);
  }
  EXPECT_TRUE(EndsWithChar("ab\\", '\\'));
  // An empty string has no last character, so it must not match even the terminating NUL.
  EXPECT_FALSE(EndsWithChar("", '\0'));
}

TEST(StrToolsTest, ListLineBlanksWhatEndsALineOrTheFile) {
  // Each CR, LF or 0x1A becomes one space, so the length stays the same and CR LF gives two
  // spaces. NUL, tab and escape pass through; the explicit length of 12 keeps the embedded NUL in
  // the test string.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"first\r\n12 : injected", "first  12 : injected"},
      {"a\nb\rc", "a b c"},
      {"cut\x1ahere", "cut here"},
      {std::string("nul\0tab\tesc\x1b", 12), std::string("nul\0tab\tesc\x1b", 12)},
      {"\xb5\x0a", "\xb5 "},  // no double-byte character ends in a line feed
      // Nor does a four-byte one hold such a byte: it stays whole.
      {"\x94\x39\xfc\x36\r\n\x95\x32\x82\x36", "\x94\x39\xfc\x36  \x95\x32\x82\x36"},
      {"", ""},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(ListLine(in), out) << testing::PrintToString(in);
}

TEST(StrToolsTest, FastPosIsExact) {
  EXPECT_EQ(FastPos("lo", "hello"), 4);
  EXPECT_EQ(FastPos("LO", "hello"), 0);
  EXPECT_EQ(FastPos("", "hello"), 0);
  EXPECT_EQ(FastPos("x", ""), 0);
  EXPECT_EQ(FastPos("hello!", "hello"), 0);
  EXPECT_EQ(FastPos("hello", "hello"), 1);
}

TEST(StrToolsTest, SearchPosIgnoresAsciiCaseFromStart) {
  struct Case {
    std::string sub, s;
    int start, expected;
  };
  // The result counts from the beginning of the text, not from start: searching "xAbyaB" from 3
  // finds the second match at 5. A start of 0 finds nothing. Bytes 0xC4 and 0xE4 differ by 32, the
  // same gap as between A and a, so careless folding would make them equal.
  const std::vector<Case> cases = {
      {"ab", "xAbyaB", 1, 2},
      {"ab", "xAbyaB", 3, 5},
      {"ab", "xAbyaB", 6, 0},
      {"ab", "xAbyaB", 0, 0},
      {"", "abc", 1, 0},
      {"a", "", 1, 0},
      {"\xC4\xE3", "x\xC4\xE3", 1, 2},
      {"\xE4\xE3", "x\xC4\xE3", 1, 0},  // bytes above 127 are never folded
      {"abc", "ab", 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SearchPos(c.sub, c.s, c.start), c.expected) << c.sub << " in " << c.s;
  }
}

TEST(StrToolsTest, CopyBetweenTakesBothMarks) {
  const std::string page = "<html><TITLE>Hello</Title><title>x</title>";
  EXPECT_EQ(CopyBetween(page, "<title>", "</title>"), "<TITLE>Hello</Title>");
  // Without the end mark, the result runs from the start mark to the end of the text; "<html>"
  // takes the first 6 bytes.
  EXPECT_EQ(CopyBetween(page, "<title>", "</none>"), page.substr(6));
  EXPECT_EQ(CopyBetween(page, "<none>", "</title>"), "");
  // The end mark must begin after the start mark ends.
  EXPECT_EQ(CopyBetween("abcab", "ab", "b"), "abcab");
  // With equal marks, the start mark must not serve as its own end.
  EXPECT_EQ(CopyBetween("aXa", "a", "a"), "aXa");
}

TEST(StrToolsTest, WildMatch) {
  struct Case {
    std::string pattern, s;
    bool matches;
  };
  // The pattern must cover the whole text, ignoring case; "?" takes exactly one byte and "*" may
  // take none. For "a*bc" on "abcbXbc", the first "bc" leaves "bXbc" over, so the star has to grow
  // to "bcbX" before the match reaches the end.
  const std::vector<Case> cases = {
      {"?:\\*", "C:\\dir\\file.txt", true},
      {"c:", "C:", true},
      {"a?c", "ac", false},
      {"*", "", true},
      {"", "", true},
      {"", "a", false},
      {"?", "", false},
      {"*.TXT", "notes.txt", true},
      {"*.txt", "notes.txt.bak", false},
      {"a*b*c", "aXbYbZc", true},
      {"a*bc", "abcbXbc", true},  // needs backtracking past the first "bc"
      {"a*b?d", "abcabxd", true},
      {"*a", "bbb", false},
      {"**x**", "yxy", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WildMatch(c.pattern, c.s), c.matches) << c.pattern << " on " << c.s;
  }
}

TEST(StrToolsTest, WildPosResultRule) {
  struct Case {
    std::string pattern, s;
    int start, expected;
  };
  const std::vector<Case> cases = {
      {"*ftp://*", "go ftp://x", 1, 5},
      {"*ftp://*", "get ftp://x", 1, 6},
      {"*ftp://*", "go ftp:/x", 1, 0},
      {"*ftp://*", "go FTP://x", 1, 0},           // case-sensitive
      {"*ftp://*", "ftp:/ ftp://x", 1, 8},        // restart after a partial match
      {"*ftp://*", "go ftp://x ftp://y", 5, 13},  // from the start position on
      {"*ftp://*", "go ftp://x", 0, 5},           // start 0 counts as 1
      {"*ftp://*", "go ftp://x", 11, 0},          // start beyond the end
      {"*x", "abx", 1, 4},
      {"*x", "abxy", 1, 0},
      {"*", "abc", 2, 2},  // success after a star with no literal: the start
      {"?*", "abc", 1, 1},
      {"abc", "abc", 1, 0},  // no star: a match still gives 0
      {"a?c", "xabc", 2, 0},
      {"*a*b", "aab", 1, 4},
      {"*@*.*", "mail me@host.org now", 1, 14},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WildPos(c.pattern, c.s, c.start), c.expected)
        << c.pattern << " on '" << c.s << "' from " << c.start;
  }
}

TEST(StrToolsTest, LowerFoldsAsciiLettersOnly) {
  // The characters @ [ ` { sit directly beside the letter ranges, so an off-by-one range check
  // shows here.
  EXPECT_EQ(LowerAscii("AbZ@[`{\xC4\xE3_9"), "abz@[`{\xC4\xE3_9");
  EXPECT_EQ(LowerChar('Q'), 'q');
  EXPECT_EQ(LowerChar('\xC1'), '\xC1');
  // Every byte value, at every place of an eight-byte block and in the bytes after the last.
  std::string every;
  for (int byte = 0; byte < 256; ++byte)
    every += static_cast<char>(byte);
  // Rotating the 256 values moves each one through all eight places of a block. The added Q makes
  // 257 bytes, 32 blocks and one more, so the tail always holds a letter to fold.
  for (size_t start = 0; start < 9; ++start) {
    const std::string text = every.substr(start) + every.substr(0, start) + "Q";
    std::string expected = text;
    for (char& c : expected)
      c = LowerChar(c);
    EXPECT_EQ(LowerAscii(text), expected) << start;
  }
}

TEST(StrToolsTest, StrToInt64Def) {
  struct Case {
    std::string s;
    std::int64_t def, expected;
  };
  // Blanks around the number are ignored, but the rest must be an optional sign and decimal
  // digits, or the default is returned: "4x" gives 9, not 4. The lowest value has a magnitude one
  // above INT64_MAX, so it cannot be parsed as a positive number and then negated.
  const std::vector<Case> cases = {
      {" 42 ", 0, 42},
      {"4x", 9, 9},
      {"", 7, 7},
      {"   ", 7, 7},
      {"-17", 0, -17},
      {"+17", 0, 17},
      {"+-1", 5, 5},
      {"-", 5, 5},
      {"+", 5, 5},
      {"1 2", 5, 5},
      {"9223372036854775807", 0, INT64_MAX},
      {"-9223372036854775808", 0, INT64_MIN},
      {"9223372036854775808", 3, 3},  // overflow
      {"0x10", 3, 3},
      {"007", 0, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StrToInt64Def(c.s, c.def), c.expected) << "'" << c.s << "'";
  }
}

TEST(StrToolsTest, Switches) {
  EXPECT_TRUE(OnOffToBool(" on ", false));
  EXPECT_TRUE(OnOffToBool("yes", true));
  // A word that is neither on nor off gives the default, as the pair of "yes" checks shows.
  EXPECT_FALSE(OnOffToBool("yes", false));
  EXPECT_FALSE(OnOffToBool("OFF", true));
  EXPECT_TRUE(OnOffToBool("", true));
  EXPECT_EQ(BoolToOnOff(true), "On");
  EXPECT_EQ(BoolToOnOff(false), "Off");
}

TEST(StrToolsTest, PaddingHexAndByteSum) {
  EXPECT_EQ(ZeroPad("7", 4), "0007");
  EXPECT_EQ(ZeroPad("12345", 4), "12345");
  EXPECT_EQ(PadLeft("ab", '.', 5), "...ab");
  EXPECT_EQ(PadLeft("ab", '.', -1), "ab");
  // The explicit length is needed because the first byte is NUL, which would otherwise end the
  // string at once.
  EXPECT_EQ(StrToHex(std::string("\x00\x7F\xAB\xFF", 4)), "007FABFF");
  EXPECT_EQ(StrToHex(""), "");
  EXPECT_EQ(ByteSum(""), '\0');
  // 128 + 128 + 5 is 261, which leaves 5 after taking away 256.
  EXPECT_EQ(ByteSum("\x80\x80\x05"), '\x05');  // modulo 256
  EXPECT_EQ(ByteSum("AB"), static_cast<char>(65 + 66));
}

// The reference: one byte at a time, a to z taken as A to Z unless case-sensitive.
int CompareBytewise(std::string_view a, std::string_view b, bool caseSensitive) {
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    // Plain char may be signed, and then 0xFF would sort below the letters instead of above them.
    unsigned x = static_cast<unsigned char>(a[i]);
    unsigned y = static_cast<unsigned char>(b[i]);
    if (!caseSensitive) {
      // Folding upwards decides where the bytes between Z and a sort: '_' is 95, above 'C' at 67
      // but below 'c' at 99.
      x = x >= 'a' && x <= 'z' ? x - 32 : x;
      y = y >= 'a' && y <= 'z' ? y - 32 : y;
    }
    if (x != y)
      return x < y ? -1 : 1;
  }
  // When the shared length is equal, the shorter text sorts first.
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

TEST(StrToolsTest, CompareStringsMatchesBytewiseComparisonAtEveryPosition) {
  // Long shared prefixes with one changed byte (a case difference, a letter, a byte above
  // 127, a length) at every position, around the eight-byte steps of the comparison; and a
  // second change of the other direction three bytes later, which must not decide.
  const std::string base = "C_000123 : Reading Posts \xB0\xA1 twenty-one bytes more";
  // The underscore shows which way case is folded. Where a change equals the byte it replaces,
  // such as '_' at index 1, the texts stay equal and the result 0 is covered too.
  const std::string changes = "cAz\xFF_ \x01";
  for (size_t at = 0; at < base.size(); ++at) {
    for (const char change : changes) {
      std::string other = base;
      other[at] = change;
      std::string twoChanges = other;
      if (at + 3 < base.size()) {
        // The second change must point the other way. At index 0, 'A' is below 'C', so the byte at
        // index 3 becomes 0xFF; a comparison that let it decide would return the opposite sign.
        const bool lower =
            static_cast<unsigned char>(change) < static_cast<unsigned char>(base[at]);
        twoChanges[at + 3] = lower ? '\xFF' : '\x01';
      }
      // Besides the full changed text, this covers a pure prefix (empty at index 0), a text ending
      // at the changed byte, and the one with two changes.
      for (const std::string& b :
           {other, base.substr(0, at), other.substr(0, at + 1), twoChanges}) {
        for (const bool caseSensitive : {false, true}) {
          SCOPED_TRACE(testing::Message() << at << " " << b << " " << caseSensitive);
          EXPECT_EQ(CompareStrings(base, b, caseSensitive),
                    CompareBytewise(base, b, caseSensitive));
          // Swapping the arguments checks the opposite sign, and the results must be exactly -1, 0
          // or 1.
          EXPECT_EQ(CompareStrings(b, base, caseSensitive),
                    CompareBytewise(b, base, caseSensitive));
        }
      }
    }
  }
}

}  // namespace
}  // namespace brindle
