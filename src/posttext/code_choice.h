// Where the user's choices of a post's code language are kept: the post's "Colour as" in its
// group folder (TPostStore::CodeLanguageOf), its group's code language in the groups file.
#pragma once

#include <string>

#include "posttext/code_lines.h"

namespace brindle {

class TGroupCatalogue;

// The group a post belongs to, as its code language goes: the folder whose CodeLanguages.ini
// keeps the post's "Colour as" and the group's own code language.
struct TCodeGroup {
  std::string Folder;    // ending in "/"; "" for none
  std::string Language;  // the group's CodeLanguage
};

// The current group's ("" both when no group is current).
TCodeGroup CurrentCodeGroup(const TGroupCatalogue& catalogue);
// Group `number`'s, its posts kept in `folder`; the language "" for a number out of range.
TCodeGroup CodeGroupOf(const TGroupCatalogue& catalogue, int number, std::string folder);

// The choices for post `name` of `group`.
TCodeChoice CodeChoiceOf(const TCodeGroup& group, const std::string& name);
// The choices for post `name` of the current group.
TCodeChoice CodeChoiceOf(const TGroupCatalogue& catalogue, const std::string& name);

}  // namespace brindle
