#include "util/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

#include "util/codepage.h"

namespace brindle {
namespace {

TEST(TerminalTextTest, CharsetNamesThatMeanTheSameSet) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"UTF-8", "utf8", true},   {"UTF-8", "UTF_8", true}, {"GBK", "cp936", true},
      {"GBK", "GB18030", false}, {"UTF-8", "GBK", false},  {"ANSI_X3.4-1968", "UTF-8", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SameCharset(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(TerminalTextTest, ControlBytesAreShownNeverSent) {
  const struct {
    std::string text;
    bool keepLineEnds;
    std::string shown;
  } cases[] = {
      // A window-title sequence and a colour change, as a hostile title might hold them.
      {"Ti\x1b]0;pwn\x07tle", true, "Ti\\x1b]0;pwn\\x07tle"},
      {"\x1b[31mred", false, "\\x1b[31mred"},
      // A post's lines stay lines; a lone CR could overwrite what was shown, so it is escaped.
      {"one\r\ntwo\n\tthree", true, "one\r\ntwo\n\tthree"},
      {"over\rwrite", true, "over\\rwrite"},
      {"one\r\ntwo\n\t", false, "one\\r\\ntwo\\n\\t"},
      {std::string("nul\0end\x1a\x7f", 9), true, "nul\\x00end\\x1a\\x7f"},
      // Double-byte characters (GBK, trail bytes of 0x40 and up) pass whole.
      {"\xd6\xd0\xce\xc4 \x81\x40", true, "\xd6\xd0\xce\xc4 \x81\x40"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EscapeControlBytes(c.text, c.keepLineEnds), c.shown) << c.text;
}

TEST(TerminalTextTest, WhenAStreamIsConverted) {
  SetCodePage("GBK");
  const struct {
    TTextEncoding encoding;
    bool terminal;
    const char* locale;
    bool converts;
  } cases[] = {
      {TTextEncoding::Auto, true, "UTF-8", true},
      {TTextEncoding::Auto, false, "UTF-8", false},  // a pipe keeps the bytes
      {TTextEncoding::Auto, true, "GBK", false},     // the terminal reads GBK already
      {TTextEncoding::Auto, true, "CP936", false},
      {TTextEncoding::Raw, true, "UTF-8", false},
      {TTextEncoding::Locale, false, "UTF-8", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConvertsStream(c.encoding, c.terminal, c.locale), c.converts)
        << static_cast<int>(c.encoding) << " " << c.terminal << " " << c.locale;
  }
}

TEST(TerminalTextTest, ParsesTheEncodingOption) {
  EXPECT_EQ(ParseTextEncoding("raw"), TTextEncoding::Raw);
  EXPECT_EQ(ParseTextEncoding("locale"), TTextEncoding::Locale);
  EXPECT_EQ(ParseTextEncoding("RAW"), std::nullopt);
  EXPECT_EQ(ParseTextEncoding(""), std::nullopt);
}

TEST(TerminalTextTest, TextArguments) {
  SetCodePage("GBK");
  const std::string chineseUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";  // "中文"
  const std::string chineseGbk = "\xD6\xD0\xCE\xC4";
  const struct {
    const char* what;
    std::string argument;
    TTextEncoding encoding;
    const char* locale;
    std::string expected;
  } cases[] = {
      {"UTF-8 under a UTF-8 locale", chineseUtf8, TTextEncoding::Auto, "UTF-8", chineseGbk},
      {"also with --encoding locale", chineseUtf8, TTextEncoding::Locale, "utf8", chineseGbk},
      {"mixed with ASCII", "x " + chineseUtf8, TTextEncoding::Auto, "UTF-8", "x " + chineseGbk},
      {"raw keeps bytes", chineseUtf8, TTextEncoding::Raw, "UTF-8", chineseUtf8},
      {"GBK bytes are not UTF-8", chineseGbk, TTextEncoding::Auto, "UTF-8", chineseGbk},
      {"other locales keep bytes", chineseUtf8, TTextEncoding::Auto, "GBK", chineseUtf8},
      {"plain ASCII", "Paint", TTextEncoding::Auto, "UTF-8", "Paint"},
      {"a character GBK lacks", "\xF0\x9F\x98\x80", TTextEncoding::Auto, "UTF-8", "?"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TextArgument(c.argument, c.encoding, c.locale), c.expected) << c.what;
}

TEST(TerminalTextTest, ToCharsetMarksWhatItCannotShow) {
  SetCodePage("GBK");
  // An undefined byte becomes U+FFFD; in ASCII that and every Chinese character become "?".
  EXPECT_EQ(ToCharset("a\xFF\xD6\xD0", "UTF-8"), "a\xEF\xBF\xBD\xE4\xB8\xAD");
  EXPECT_EQ(ToCharset("a\xFF\xD6\xD0", "ANSI_X3.4-1968"), "a??");
  EXPECT_EQ(ToCharset("\xD6\xD0", "GB18030"), "\xD6\xD0");
  EXPECT_THROW(ToCharset("a", "NO-SUCH-CHARSET"), std::runtime_error);
}

TEST(TerminalTextTest, ValidUtf8) {
  const struct {
    std::string text;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain", true},
      {"\xE4\xB8\xAD", true},
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"\xE4\xB8", false},          // cut short
      {"\xC0\xAF", false},          // overlong "/"
      {"\xE0\x80\xAF", false},      // overlong
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
      {"\xD6\xD0\xCE\xC4", false},  // GBK
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsValidUtf8(c.text), c.valid) << testing::PrintToString(c.text);
}

}  // namespace
}  // namespace brindle
