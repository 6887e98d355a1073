// The languages code is coloured in, as the colouring library (GNU Source-highlight) knows
// them (code_library.h): its language definitions are found at run time in its data folder
// (SOURCE_HIGHLIGHT_DATADIR, else the folder the library was built for).
//
// A language is named here by its definition file ("cpp.lang"); names people write ("c++",
// "py", "bash", "delphi") are turned into one by LanguageFileOf. Without the colouring
// module no language is known. Every function is safe to call from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "posttext/code_library.h"

namespace brindle {

class TFrontEnd;

// The definition file of a language name or alias, ASCII case ignored ("C++" and "cpp" give
// "cpp.lang"); "" when the name is unknown or its file is not installed.
std::string LanguageFileOf(std::string_view name);

// The language a post's first line marks ("#!/bin/sh", "<?xml ...", "-*- C++ -*-"), as a
// definition file; "" when the line marks none.
std::string FirstLineLanguage(TEditorText firstLine);

// The languages offered for choice whose definitions are installed, in menu order.
const std::vector<TChoosableLanguage>& ChoosableLanguages();

// The status text that says, once per run, that code is shown without colours and why the
// colouring module could not be loaded (CodeLibraryProblemToTell), in the user's language;
// "" when there is nothing to say.
std::string CodeColouringProblemStatus(TFrontEnd& frontEnd);

}  // namespace brindle
