// The look of code: the kinds of element the colouring tells apart, and the one theme that
// gives each a colour and a weight on the post window's light background.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace brindle {

enum class TCodeElement : uint8_t {
  Plain,  // the editor's own look
  Keyword,
  Type,
  String,
  Comment,
  Number,
  Preprocessor,
  Function,
  Symbol,    // operators and brackets
  Variable,  // variables of shell and scripting languages, attributes of markup
  Special,   // escapes inside strings, regular expressions
  Label,     // labels, class names, markup tags
};

struct TCodeStyle {
  uint8_t Red = 0;
  uint8_t Green = 0;
  uint8_t Blue = 0;
  bool Bold = false;
  bool Italic = false;
  bool operator==(const TCodeStyle&) const = default;
};

// The element a name of the colouring library's language definitions stands for ("keyword",
// "preproc", "cbracket" ...); Plain for a name it does not know.
TCodeElement CodeElementOf(std::string_view libraryName);

// The theme's look of `element`. REQUIRES: element != Plain.
TCodeStyle CodeStyleOf(TCodeElement element);

// The element names of the colouring library that CodeElementOf knows, for its formatters.
std::span<const std::string_view> LibraryElementNames();

}  // namespace brindle
