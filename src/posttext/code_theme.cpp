/*
 * Translates the colouring library's element names into the program's own elements, and those into
 * colours and font style. CodeElementOf and LibraryElementNames draw on the same table, so a name
 * added there is both listed and recognised. Several names may share one element, so an element
 * does not lead back to a single name.
 */
#include "posttext/code_theme.h"

#include <array>
#include <utility>

namespace brindle {

namespace {

// The library's element names (its default.style) and what each one is here.
constexpr std::array<std::pair<std::string_view, TCodeElement>, 20> kLibraryElements = {{
    {"keyword", TCodeElement::Keyword},   {"type", TCodeElement::Type},
    {"usertype", TCodeElement::Type},     {"string", TCodeElement::String},
    {"regexp", TCodeElement::Special},    {"specialchar", TCodeElement::Special},
    {"comment", TCodeElement::Comment},   {"todo", TCodeElement::Comment},
    {"number", TCodeElement::Number},     {"preproc", TCodeElement::Preprocessor},
    {"function", TCodeElement::Function}, {"symbol", TCodeElement::Symbol},
    {"cbracket", TCodeElement::Symbol},   {"variable", TCodeElement::Variable},
    {"property", TCodeElement::Variable}, {"attribute", TCodeElement::Variable},
    {"label", TCodeElement::Label},       {"classname", TCodeElement::Label},
    {"selector", TCodeElement::Label},    {"tag", TCodeElement::Label},
}};

// Built from the table at compile time, in its order. The array lives as long as the program, so
// the span LibraryElementNames returns never dangles.
constexpr std::array<std::string_view, kLibraryElements.size()> kNames = [] {
  std::array<std::string_view, kLibraryElements.size()> names{};
  for (size_t i = 0; i < kLibraryElements.size(); ++i)
    names[i] = kLibraryElements[i].first;
  return names;
}();

}  // namespace

// Names must match exactly, case included: "regexp" and "specialchar" both give Special, while
// "Keyword" gives Plain.
TCodeElement CodeElementOf(std::string_view libraryName) {
  for (const auto& [name, element] : kLibraryElements) {
    if (name == libraryName)
      return element;
  }
  return TCodeElement::Plain;
}

TCodeStyle CodeStyleOf(TCodeElement element) {
  // Dark, saturated colours that keep a contrast of at least 4.5:1 on the editor's
  // background RGB(255,255,241), so that every element stays readable.
  switch (element) {
    case TCodeElement::Keyword:
      return {0, 0, 160, true};
    case TCodeElement::Type:
      return {0, 110, 120, true};
    case TCodeElement::String:
      return {160, 40, 0};
    case TCodeElement::Comment:
      // Italic is the fifth field, so Bold has to be written out as false to reach it.
      return {0, 120, 0, false, true};
    case TCodeElement::Number:
      return {130, 0, 170};
    case TCodeElement::Preprocessor:
      return {150, 80, 0};
    case TCodeElement::Function:
      return {0, 70, 140};
    case TCodeElement::Symbol:
      return {80, 80, 80};
    case TCodeElement::Variable:
      return {120, 60, 0};
    case TCodeElement::Special:
      return {190, 0, 90};
    case TCodeElement::Label:
      return {100, 0, 100, true};
    // Plain falls through to the default style, which is black and not the editor's own look;
    // callers therefore have to leave Plain out beforehand.
    case TCodeElement::Plain:
      break;
  }
  return {};
}

std::span<const std::string_view> LibraryElementNames() {
  return kNames;
}

}  // namespace brindle
