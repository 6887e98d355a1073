// The line ends a post was written with. A post from another tool may end its lines with LF
// or CR instead of CR LF, or mix them; saving keeps each line end as it was and gives new
// lines the post's most common one.
#pragma once

#include <cstdint>
#include <string_view>

namespace brindle {

enum class TLineEnd : uint8_t { CrLf, Lf, Cr };

// "\r\n", "\n" or "\r".
std::string_view LineEndBytes(TLineEnd end);

// The line end at the start of `text` (CR LF before a lone CR); false when `text` does not
// start with one.
bool LineEndAt(std::string_view text, TLineEnd& end);

// The most common line end of `text`; CR LF for a text without one, and on a tie CR LF before
// LF before CR.
TLineEnd CommonLineEnd(std::string_view text);

}  // namespace brindle
