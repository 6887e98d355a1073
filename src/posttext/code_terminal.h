// A post coloured as code for a terminal: its bytes cut into runs of one element each, by the
// same rules as the post window (code_lines.h), and the terminal's look of each element.
#pragma once

#include <string_view>
#include <vector>

#include "posttext/code_lines.h"

namespace brindle {

struct TCodeRun {
  std::string_view Bytes;  // a part of the post, whole characters of the code page
  TCodeElement Element = TCodeElement::Plain;
};

// The runs of `post` (code-page bytes, lines ended by CR LF, CR or LF) in order; together
// they are `post`, byte for byte. The views point into `post`.
std::vector<TCodeRun> CodeRunsOf(std::string_view post, const TCodeChoice& choice);

// The SGR parameters an element is written with on a terminal ("1;34"), in the terminal's
// own palette so that they read on a dark background as on a light one; "" for Plain.
std::string_view AnsiStyleOf(TCodeElement element);

}  // namespace brindle
