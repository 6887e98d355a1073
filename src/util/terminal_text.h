// Code-page texts on a terminal: when brindle-cli's texts are converted to the character set
// of the user's locale, and how typed arguments come back into the code page.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// How texts cross between the code page and the user's terminal.
enum class TTextEncoding {
  Auto,    // convert on a terminal whose locale differs from the code page; bytes elsewhere
  Raw,     // bytes as they are, in and out
  Locale,  // always convert
};

// "raw" or "locale"; nothing for any other word.
std::optional<TTextEncoding> ParseTextEncoding(std::string_view word);

// The character set of the locale the environment names (LC_ALL, LC_CTYPE, LANG), as iconv
// knows it ("UTF-8", "ANSI_X3.4-1968" for the C locale, ...).
std::string LocaleCharset();

// True when two character set names mean the same set: letter case, "-" and "_" do not
// count ("utf8" and "UTF-8"), and "CP936" is "GBK".
bool SameCharset(std::string_view a, std::string_view b);

// `text` made harmless for a terminal: every control byte (below 32, and 127), which could
// move the cursor, retitle the window or start an escape sequence, is shown as "\n", "\r",
// "\t" or "\xNN". With `keepLineEnds`, LF, TAB and CR LF pass as they are, so that a
// post's lines still show as lines. A byte below 32 is never part of a double-byte
// character, so code-page text stays whole.
std::string EscapeControlBytes(std::string_view text, bool keepLineEnds);
// `utf8`, text in UTF-8 for a terminal, with every C1 control character (U+0080..U+009F,
// which a terminal may take for CSI, OSC and the like) shown as "\u0080".."\u009f". A code
// page's character can become one only in its conversion (GB18030 holds them), so this
// comes after it. Everything else is left as it is.
std::string EscapeC1Controls(std::string_view utf8);

// Whether texts written to a stream are converted from the code page to `localeCharset`.
bool ConvertsStream(TTextEncoding encoding, bool isTerminal, const std::string& localeCharset);

// Text the user gives brindle-cli (an argument, post text from standard input or a file) as
// code-page bytes, and the characters the code page could not hold (stored as "?").
struct TTextInput {
  std::string Bytes;
  std::vector<char32_t> NotKept;  // see CharactersNotKept
};

// The rule for text given to brindle-cli: under Locale, `input` is taken in the locale's
// character set (bytes not valid there are kept); under Raw, as stored bytes; under Auto, in
// the locale's character set when the locale is UTF-8 and `input` is valid UTF-8 holding
// bytes of 0x80 and up, else as stored bytes. A locale whose character set is the code page's
// gives the bytes as they are.
TTextInput TextInput(std::string_view input, TTextEncoding encoding,
                     const std::string& localeCharset);

}  // namespace brindle
