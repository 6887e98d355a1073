// The colouring library's side of a loaded language definition (see code_languages.h); only
// the colouring's own files include it.
#pragma once

#include <srchilite/highlightstate.h>

namespace brindle {

struct TCodeDefinition {
  srchilite::HighlightStatePtr MainState;
};

}  // namespace brindle
