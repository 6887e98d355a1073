// Where the user's choices of a post's code language are kept: the post's "Colour as" in its
// group folder (TPostStore::CodeLanguageOf), its group's code language in the groups file.
#pragma once

#include <string>

#include "posttext/code_lines.h"
#include "posttext/shown_group.h"

namespace brindle {

// The choices for post `name` of `group`.
TCodeChoice CodeChoiceOf(const TShownGroup& group, const std::string& name);
// The choices for post `name` of the current group.
TCodeChoice CodeChoiceOf(const TGroupCatalogue& catalogue, const std::string& name);

}  // namespace brindle
