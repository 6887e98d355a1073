// Code-page texts on a terminal: when brindle-cli's texts are converted to the character set
// of the user's locale, and how typed arguments come back into the code page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

// Whether texts written to a stream are converted from the code page to `localeCharset`.
bool ConvertsStream(TTextEncoding encoding, bool isTerminal, const std::string& localeCharset);

// A text argument (a title, a query, a group name) as code-page bytes: under a UTF-8 locale
// a valid UTF-8 argument that is not plain ASCII is converted (characters the code page
// cannot hold become "?"); any other argument, and every argument under Raw, is taken as
// bytes.
std::string TextArgument(std::string_view argument, TTextEncoding encoding,
                         const std::string& localeCharset);

}  // namespace brindle
