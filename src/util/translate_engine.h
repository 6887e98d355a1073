// The translation of the program's fixed texts and font names through two dictionaries.
//
// A dictionary line is a key part, the Separator byte and a value part: the key part is the
// text before the first Separator (the whole line when there is none), the value part the
// text after it (also the whole line when there is none). Lookups are bisections, so every
// dictionary must stand in ascending order of its key parts compared with ASCII letter case
// folded (CompareStrings, case-insensitive); a dictionary out of order makes lookups miss.
// Texts are code-page bytes. One engine serves a whole run: it is filled and switched on at
// start-up and read only afterwards, so reading it from a worker thread is safe.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

class TTranslateEngine {
 public:
  struct TEntry {
    bool Found = false;
    size_t Index = 0;  // the line found; meaningless when not found
  };

  // Off: TranslateText returns its argument unchanged.
  bool Active = false;
  char Separator = '|';
  // Off (default): a text's key is the text and one space, so a language file line reads
  // "source * target". On: keys and values are compared and returned trimmed.
  bool TrimKeys = false;
  std::vector<std::string> TextDict;
  std::vector<std::string> FontDict;

  std::string_view KeyPart(std::string_view line) const;
  std::string_view ValuePart(std::string_view line) const;

  // Bisection over `dict` for the line whose key part (trimmed when TrimKeys) equals `key`
  // with ASCII letter case folded.
  TEntry FindEntry(const std::vector<std::string>& dict, std::string_view key) const;

  // The dictionary's text for `text`; `text` itself when there is none or it is empty.
  std::string Translate(std::string_view text) const;
  // The dictionary's font for `name` (looked up unchanged, value trimmed); else `name`.
  std::string TranslateFont(std::string_view name) const;
  bool HasFont(std::string_view name) const;

  // Translate(text) while Active; else the text unchanged.
  std::string TranslateText(std::string_view text) const;
  // A text with numbers or names in it: `format` (with %d and %s where they go) is the
  // dictionary key, and `args` fill its placeholders in order after the translation.
  std::string TranslateFormat(std::string_view format,
                              std::initializer_list<std::string_view> args) const;
};

// `format` with each %d or %s replaced by the next of `args` (by nothing when they run out)
// and each %% by one %; any other % stays as it is.
std::string FillFormat(std::string_view format, std::initializer_list<std::string_view> args);

// Marks a literal as a fixed text that is translated where it is shown (for texts kept in
// constants); the text itself.
constexpr const char* FixedText(const char* text) {
  return text;
}

}  // namespace brindle
