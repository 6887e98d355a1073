// The languages code is coloured in, as the colouring library (GNU Source-highlight) knows
// them: its language definitions are found at run time in its data folder
// (SOURCE_HIGHLIGHT_DATADIR, else the folder the library was built for).
//
// A language is named here by its definition file ("cpp.lang"); names people write ("c++",
// "py", "bash", "delphi") are turned into one by LanguageFileOf. Definitions are loaded on
// first use and kept for the run; every function is safe to call from any thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// A loaded language definition (the library's rules); opaque outside the colouring.
struct TCodeDefinition;

// The definition file of a language name or alias, ASCII case ignored ("C++" and "cpp" give
// "cpp.lang"); "" when the name is unknown or its file is not installed.
std::string LanguageFileOf(std::string_view name);

// The language a post's first line marks ("#!/bin/sh", "<?xml ...", "-*- C++ -*-"), as a
// definition file; "" when the line marks none.
std::string FirstLineLanguage(std::string_view firstLine);

// A language the user can choose: its name as shown and stored, and its definition file.
struct TChoosableLanguage {
  std::string Name;
  std::string File;
};
// The languages offered for choice whose definitions are installed, in menu order.
const std::vector<TChoosableLanguage>& ChoosableLanguages();

// The loaded definition of `file` (loaded now on first use); nullptr when it is not installed
// or cannot be read, which is tried once per run.
std::shared_ptr<const TCodeDefinition> CodeDefinitionOf(const std::string& file);

}  // namespace brindle
