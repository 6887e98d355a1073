#include "util/terminal_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/code_page_scope.h"
#include "util/codepage.h"

namespace brindle {
namespace {

TEST(TerminalTextTest, CharsetNamesThatMeanTheSameSet) {
  // Case, hyphens and underscores do not matter, and cp936 is another name for GBK. GB18030 stays
  // distinct from GBK because it holds more characters. ANSI_X3.4-1968 is a formal name of ASCII.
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
  // With keepLineEnds, CR LF, LF and tab pass unchanged; without it they are escaped as well. CR,
  // LF and tab use their short escapes, other control bytes a two-digit hex form. The row with a
  // NUL states its length of 9, as the literal alone would stop after "nul".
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
      // So do four-byte characters (GB18030: lead byte, digit, lead byte, digit).
      {"\x94\x39\xfc\x36 \x95\x32\x82\x36", true, "\x94\x39\xfc\x36 \x95\x32\x82\x36"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EscapeControlBytes(c.text, c.keepLineEnds), c.shown) << c.text;
}

// UTF-8 for a terminal: the C1 controls (CSI U+009B, OSC U+009D, ...) that a converted
// GB18030 text can hold are shown; every other character passes, C2 as a lead byte included.
TEST(TerminalTextTest, C1ControlsAreShownNeverSent) {
  const struct {
    std::string utf8;
    std::string shown;
  } cases[] = {
      {"red\xc2\x9b"
       "31mtext",
       "red\\u009b31mtext"},
      {"\xc2\x9d"
       "0;title\xc2\x9c",
       "\\u009d0;title\\u009c"},
      {"\xc2\x80\xc2\x9f", "\\u0080\\u009f"},
      {"\xc2\xa0nbsp \xc2\xa9 \xe4\xb8\xad", "\xc2\xa0nbsp \xc2\xa9 \xe4\xb8\xad"},
      {"\xe2\x82\x9b", "\xe2\x82\x9b"},  // 0x9b as a continuation byte of another character
      {"cut \xc2", "cut \xc2"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EscapeC1Controls(c.utf8), c.shown) << c.utf8;
}

TEST(TerminalTextTest, WhenAStreamIsConverted) {
  // This must be a named object: an unnamed temporary would be destroyed at the end of the
  // statement, before the cases run.
  const test::TCodePageScope codePage("GBK");
  // Auto converts when the stream is a terminal and its character set differs from the code page.
  // Raw keeps the bytes even there, and Locale converts even into a pipe.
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
  // Names are matched with case, and an unknown one gives nullopt instead of falling back to Auto.
  EXPECT_EQ(ParseTextEncoding("RAW"), std::nullopt);
  EXPECT_EQ(ParseTextEncoding(""), std::nullopt);
}

// The rule for text given to brindle-cli, under the default code page (which holds every
// character) and under GBK (which names what it cannot hold).
TEST(TerminalTextTest, TextInput) {
  const std::string chineseUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";  // "中文"
  const std::string chineseGbk = "\xD6\xD0\xCE\xC4";
  const std::string emojiUtf8 = "\xF0\x9F\x98\x80";  // U+1F600
  // The same emoji in GB18030, where it takes four bytes.
  const std::string emojiStored = "\x94\x39\xFC\x36";
  const std::string latin1 = "caf\xE9";  // "café" in ISO-8859-1
  // Auto converts input under a UTF-8 locale if it is valid UTF-8, and otherwise keeps it whole.
  // Locale trusts the locale's set instead: \xE9 is read as ISO-8859-1, and a bad byte such as
  // \xFF is kept while the text around it is still converted.
  const struct {
    const char* what;
    const char* codePage;
    std::string input;
    TTextEncoding encoding;
    const char* locale;
    std::string expected;
    std::vector<char32_t> notKept;
  } cases[] = {
      {"UTF-8 under a UTF-8 locale",
       "GB18030",
       chineseUtf8,
       TTextEncoding::Auto,
       "UTF-8",
       chineseGbk,
       {}},
      {"also with --encoding locale",
       "GB18030",
       chineseUtf8,
       TTextEncoding::Locale,
       "utf8",
       chineseGbk,
       {}},
      {"mixed with ASCII",
       "GB18030",
       "x " + chineseUtf8,
       TTextEncoding::Auto,
       "UTF-8",
       "x " + chineseGbk,
       {}},
      {"a character GBK lacks",
       "GB18030",
       emojiUtf8 + chineseUtf8,
       TTextEncoding::Auto,
       "UTF-8",
       emojiStored + chineseGbk,
       {}},
      {"raw keeps bytes", "GB18030", chineseUtf8, TTextEncoding::Raw, "UTF-8", chineseUtf8, {}},
      {"GBK bytes are not UTF-8",
       "GB18030",
       chineseGbk,
       TTextEncoding::Auto,
       "UTF-8",
       chineseGbk,
       {}},
      {"Auto under another locale keeps bytes",
       "GB18030",
       chineseUtf8,
       TTextEncoding::Auto,
       "ISO-8859-1",
       chineseUtf8,
       {}},
      {"--encoding locale takes the locale's set",
       "GB18030",
       latin1,
       TTextEncoding::Locale,
       "ISO-8859-1",
       "caf\xA8\xA6",
       {}},
      {"a locale in the code page keeps bytes",
       "GB18030",
       chineseGbk,
       TTextEncoding::Locale,
       "GB18030",
       chineseGbk,
       {}},
      {"invalid UTF-8 under --encoding locale keeps its bytes",
       "GB18030",
       "a\xFF" + chineseUtf8,
       TTextEncoding::Locale,
       "UTF-8",
       "a\xFF" + chineseGbk,
       {}},
      {"plain ASCII", "GB18030", "Paint", TTextEncoding::Auto, "UTF-8", "Paint", {}},
      {"GBK cannot hold an emoji",
       "GBK",
       chineseUtf8 + emojiUtf8 + emojiUtf8,
       TTextEncoding::Auto,
       "UTF-8",
       chineseGbk + "??",
       {0x1F600}},
      {"GBK cannot hold Korean",
       "GBK",
       "\xED\x95\x9C",
       TTextEncoding::Locale,
       "UTF-8",
       "?",
       {0xD55C}},
  };
  for (const auto& c : cases) {
    // Set anew for each row and before TextInput runs, because the code page decides both the
    // stored bytes and what counts as lost.
    const test::TCodePageScope codePage(c.codePage);
    const TTextInput input = TextInput(c.input, c.encoding, c.locale);
    EXPECT_EQ(input.Bytes, c.expected) << c.what;
    EXPECT_EQ(input.NotKept, c.notKept) << c.what;
  }
}

TEST(TerminalTextTest, ToCharsetMarksWhatItCannotShow) {
  const test::TCodePageScope codePage("GBK");
  // An undefined byte becomes U+FFFD; in ASCII that and every Chinese character become "?".
  EXPECT_EQ(ToCharset("a\xFF\xD6\xD0", "UTF-8"), "a\xEF\xBF\xBD\xE4\xB8\xAD");
  EXPECT_EQ(ToCharset("a\xFF\xD6\xD0", "ANSI_X3.4-1968"), "a??");
  EXPECT_EQ(ToCharset("\xD6\xD0", "GB18030"), "\xD6\xD0");
  // An unknown character set is an error even for plain ASCII text, which would need no change.
  EXPECT_THROW(ToCharset("a", "NO-SUCH-CHARSET"), std::runtime_error);
}

TEST(TerminalTextTest, ValidUtf8) {
  // The rejected rows each break a different rule. \xE0\x80\xAF spells "/" in three bytes,
  // \xED\xA0\x80 would be U+D800, and \xF4\x90\x80\x80 would be U+110000, one past the limit. In
  // the GBK row \xD6 opens a two-byte sequence, but \xD0 is not a continuation byte.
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
