#include "util/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/character_table.h"
#include "support/code_page_scope.h"

namespace brindle {
namespace {

using test::TCodePageScope;

// "中文" in GBK and UTF-8.
const std::string kGbkChinese = "\xd6\xd0\xce\xc4";
const std::string kUtf8Chinese = "\xe4\xb8\xad\xe6\x96\x87";

TEST(CodePageTest, DefaultsToGb18030AndKeepsEveryCharacter) {
  EXPECT_EQ(CodePage(), "GB18030");
  EXPECT_TRUE(HasFourByteForm());
  for (const test::TCharacter& c : test::kCharacterTable) {
    size_t invalid = 9;
    EXPECT_EQ(FromUtf8(c.utf8, &invalid), c.stored) << c.what;
    EXPECT_EQ(invalid, 0u) << c.what;
    EXPECT_EQ(ToUtf8(c.stored, &invalid), c.utf8) << c.what;
    EXPECT_EQ(invalid, 0u) << c.what;
    EXPECT_TRUE(CharactersNotKept(c.utf8).empty()) << c.what;
  }
  EXPECT_EQ(FromUtf8("plain 0-9"), "plain 0-9");
  EXPECT_EQ(ToUtf8("ab" + kGbkChinese + "\r\n"), "ab" + kUtf8Chinese + "\r\n");
  EXPECT_EQ(ToUtf8(""), "");
}

// Every two-byte code that GBK defines reads as the same character in GB18030 and is written
// back as the same two bytes, so a GBK file reads and writes as before.
TEST(CodePageTest, EveryGbkCharacterKeepsItsBytes) {
  int defined = 0;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
      size_t invalid = 0;
      std::string gbk;
      {
        const TCodePageScope codePage("GBK");
        gbk = ToUtf8(bytes, &invalid);
      }
      if (invalid != 0)
        continue;
      ++defined;
      ASSERT_EQ(ToUtf8(bytes), gbk) << lead << " " << trail;
      ASSERT_EQ(FromUtf8(gbk), bytes) << lead << " " << trail;
    }
  }
  EXPECT_GT(defined, 21000);
}

TEST(CodePageTest, InvalidBytesAreReplacedAndCounted) {
  size_t invalid = 0;
  // 0xff is not a GB18030 byte; a lead byte at the very end has no trail byte; a lead byte
  // and a digit, or a digit pair without its lead bytes, are no character.
  EXPECT_EQ(ToUtf8("a\xff"
                   "b\xd6",
                   &invalid),
            "a\xef\xbf\xbd"
            "b\xef\xbf\xbd");
  EXPECT_EQ(invalid, 2u);
  EXPECT_EQ(ToUtf8("\x94\x39", &invalid),
            "\xef\xbf\xbd"
            "9");
  EXPECT_EQ(invalid, 1u);
  // 0xff is not UTF-8.
  EXPECT_EQ(FromUtf8("x\xf0\x9f\x98\x80y\xffz", &invalid), "x\x94\x39\xFC\x36y?z");
  EXPECT_EQ(invalid, 1u);
  EXPECT_EQ(ToUtf8("plain", &invalid), "plain");
  EXPECT_EQ(invalid, 0u);
}

TEST(CodePageTest, GbkNamesTheCharactersItCannotHold) {
  const TCodePageScope codePage("GBK");
  EXPECT_FALSE(HasFourByteForm());
  size_t invalid = 0;
  EXPECT_EQ(FromUtf8("x\xf0\x9f\x98\x80y\xffz", &invalid), "x?y?z");
  EXPECT_EQ(invalid, 2u);
  std::string all;
  for (const test::TCharacter& c : test::kCharacterTable)
    all += c.utf8 + c.utf8;
  const std::vector<char32_t> expected{0x1F600, 0x20000, 0xD55C, 0x0639, 0x0301, 0xF8FF, 0xE000};
  EXPECT_EQ(CharactersNotKept(all + "\xff"), expected);
  EXPECT_EQ(CodePointList(expected), "U+1F600 U+20000 U+D55C U+0639 U+0301 U+F8FF U+E000");
  EXPECT_TRUE(CharactersNotKept(kUtf8Chinese).empty());
}

TEST(CodePageTest, ConvertsBetweenCharacterSets) {
  // Bytes that are not UTF-8 keep their bytes; what the target lacks becomes "?".
  EXPECT_EQ(ConvertCharset("a\xff" + kUtf8Chinese, "UTF-8", "GB18030"), "a\xff" + kGbkChinese);
  EXPECT_EQ(ConvertCharset("caf\xe9", "ISO-8859-1", "UTF-8"), "caf\xc3\xa9");
  EXPECT_EQ(ConvertCharset(kUtf8Chinese + "!", "UTF-8", "ISO-8859-1"),
            "?"
            "?!");
  EXPECT_THROW(ConvertCharset("a", "NO-SUCH-CHARSET", "UTF-8"), std::runtime_error);
}

TEST(CodePageTest, OtherCodePage) {
  const TCodePageScope codePage("ISO-8859-1");
  EXPECT_FALSE(IsDoubleByteCodePage());
  EXPECT_FALSE(HasFourByteForm());
  EXPECT_EQ(CharLength("\xd6\xd0", 0), 1u);
  EXPECT_EQ(ToUtf8("\xe9"), "\xc3\xa9");
}

// Where characters start: one byte, lead and trail byte, or lead byte, digit, lead byte,
// digit; a lead byte and digit without the second pair stay two bytes, a lead byte at the
// very end one.
TEST(CharStartsTest, CharactersAreWhole) {
  ASSERT_EQ(CodePage(), "GB18030");
  const struct {
    const char* what;
    std::string text;
    std::vector<size_t> lengths;  // of the characters, in order
  } cases[] = {
      {"GBK",
       "a" + kGbkChinese +
           "b\xd6"
           "A\xc4",
       {1, 2, 2, 1, 2, 1}},
      {"four-byte",
       "\x94\x39\xFC\x36"
       "9\x95\x32\x82\x36",
       {4, 1, 4}},
      {"a lead byte and a digit at the end", "x\x94\x39", {1, 2}},
      {"a digit pair without lead bytes", "\x39\xFC\x36", {1, 2}},
      {"three of four bytes", "\x94\x39\xFC", {2, 1}},
      {"a GBK trail byte after the digit", "\x94\x39\xFC\x41", {2, 2}},
      {"0x80 and 0xFF are single", "\x80\xff\x81\x30\x81\x30", {1, 1, 4}},
  };
  for (const auto& c : cases) {
    std::vector<bool> starts;
    for (size_t i = 0, k = 0; i < c.text.size(); ++k) {
      ASSERT_LT(k, c.lengths.size()) << c.what;
      EXPECT_EQ(CharLength(c.text, i), c.lengths[k]) << c.what << " at " << i;
      starts.push_back(true);
      starts.resize(starts.size() + c.lengths[k] - 1, false);
      i += c.lengths[k];
    }
    ASSERT_EQ(starts.size(), c.text.size()) << c.what;
    std::vector<size_t> fourByteStarts;
    for (size_t i = 0, k = 0; i < c.text.size(); i += c.lengths[k++]) {
      if (c.lengths[k] == 4)
        fourByteStarts.push_back(i);
    }
    EXPECT_EQ(FourByteCharStarts(c.text), fourByteStarts) << c.what;
    TCharStarts forward(c.text);
    for (size_t i = 0; i < c.text.size(); ++i)
      EXPECT_EQ(forward.StartsChar(i), starts[i]) << c.what << " at " << i;
    EXPECT_FALSE(forward.StartsChar(c.text.size()));
    // Any order of queries gives the same answers.
    TCharStarts backward(c.text);
    for (size_t i = c.text.size(); i-- > 0;)
      EXPECT_EQ(backward.StartsChar(i), starts[i]) << c.what << " at " << i;
  }
}

TEST(CharStartsTest, GbkHasNoFourByteForm) {
  const TCodePageScope codePage("GBK");
  EXPECT_EQ(CharLength("\x94\x39\xFC\x36", 0), 2u);
  EXPECT_EQ(CharLength("\x94\x39\xFC\x36", 2), 2u);
  EXPECT_TRUE(FourByteCharStarts("\x94\x39\xFC\x36").empty());
}

}  // namespace
}  // namespace brindle
