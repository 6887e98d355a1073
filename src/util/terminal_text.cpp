/*
 * Makes control characters visible as escapes, and decides when text has to be converted between
 * the locale's charset and CodePage(). LocaleCharset supplies the charset name, which
 * ConvertsStream and TextInput take as a parameter, so neither looks at the environment itself.
 * Names are compared through SameCharset, so spelling variants do not cause a needless conversion.
 * EscapeControlBytes works on single bytes, while EscapeC1Controls relies on its text being UTF-8.
 */
#include "util/terminal_text.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cctype>

#include "util/codepage.h"

namespace brindle {
namespace {

// Upper case without "-" and "_"; CP936 is GBK under another name.
std::string CharsetKey(std::string_view name) {
  std::string key;
  for (const char c : name) {
    if (c != '-' && c != '_')
      key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  // "utf-8" and "UTF8" both give UTF8, and "cp936" gives GBK.
  return key == "CP936" ? "GBK" : key;
}

bool IsPlainAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string EscapeControlBytes(std::string_view text, bool keepLineEnds) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string safe;
  safe.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    const auto c = static_cast<unsigned char>(ch);
    // A CR counts only in front of an LF; alone it would send the cursor back and let later text
    // overwrite the line.
    const bool lineEnd =
        ch == '\n' || ch == '\t' || (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
    // Bytes from 128 up pass unchanged, so multi-byte characters stay whole. Byte 27 becomes \x1b.
    if ((c >= 32 && c != 127) || (keepLineEnds && lineEnd)) {
      safe += ch;
    } else if (ch == '\n') {
      safe += "\\n";
    } else if (ch == '\r') {
      safe += "\\r";
    } else if (ch == '\t') {
      safe += "\\t";
    } else {
      safe += "\\x";
      safe += kHex[c >> 4];
      safe += kHex[c & 15];
    }
  }
  return safe;
}

std::string EscapeC1Controls(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string safe;
  safe.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    // The 0 after the last byte fails the range test, so a final C2 is copied as it is.
    const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
    if (utf8[i] == '\xc2' && next >= 0x80 && next <= 0x9f) {
      safe += "\\u00";
      safe += kHex[next >> 4];
      safe += kHex[next & 15];
      ++i;
    } else {
      safe += utf8[i];
    }
  }
  return safe;
}

// The words are case-sensitive, and Auto has none: "auto" gives nullopt.
std::optional<TTextEncoding> ParseTextEncoding(std::string_view word) {
  if (word == "raw")
    return TTextEncoding::Raw;
  if (word == "locale")
    return TTextEncoding::Locale;
  return std::nullopt;
}

std::string LocaleCharset() {
  // The empty name selects the locale from the environment, without changing the one the process
  // runs in.
  const locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr))
    return "ANSI_X3.4-1968";  // an unknown locale is the C locale
  // Copied before freelocale, after which the returned pointer may no longer be valid.
  std::string charset = nl_langinfo_l(CODESET, locale);
  freelocale(locale);
  return charset;
}

bool SameCharset(std::string_view a, std::string_view b) {
  return CharsetKey(a) == CharsetKey(b);
}

bool ConvertsStream(TTextEncoding encoding, bool isTerminal, const std::string& localeCharset) {
  switch (encoding) {
    case TTextEncoding::Raw:
      return false;
    case TTextEncoding::Locale:
      return true;
    case TTextEncoding::Auto:
      break;
  }
  return isTerminal && !SameCharset(localeCharset, CodePage());
}

TTextInput TextInput(std::string_view input, TTextEncoding encoding,
                     const std::string& localeCharset) {
  const bool utf8Locale = SameCharset(localeCharset, "UTF-8");
  // Auto converts only input that is visibly UTF-8 under a UTF-8 locale; other bytes are passed on
  // unchanged.
  const bool convert =
      encoding == TTextEncoding::Locale ||
      (encoding == TTextEncoding::Auto && utf8Locale && !IsPlainAscii(input) && IsValidUtf8(input));
  if (!convert || SameCharset(localeCharset, CodePage()))
    return {std::string(input), {}};
  if (utf8Locale)
    return {ConvertCharset(input, "UTF-8", CodePage()), CharactersNotKept(input)};
  // CharactersNotKept is given UTF-8 in both branches, hence the second conversion here.
  return {ConvertCharset(input, localeCharset, CodePage()),
          CharactersNotKept(ConvertCharset(input, localeCharset, "UTF-8"))};
}

}  // namespace brindle
