// Substring search that ignores the case of the ASCII letters A to Z only (every other byte,
// the bytes of double-byte characters included, compares exactly). Vectorised with SSE2
// where available; the results are those of a plain byte-by-byte scan.
#pragma once

#include <cstddef>
#include <string_view>

namespace brindle {

// The 0-based position of the first occurrence of `needle` in `text` at or after `from`,
// comparing with ASCII case folding; `needle` must already be lower-cased (LowerAscii).
// npos when there is none; an empty needle is found at `from` (when from <= text size).
size_t FindFolded(std::string_view text, std::string_view needle, size_t from = 0);

}  // namespace brindle
