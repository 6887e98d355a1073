// Long lines shown in pieces. Laying out one line costs more than its length, so the post
// editor shows a line of more than kPieceLength characters as pieces of at most that many,
// each in a block of its own; the bytes of the post stay as they were.
#pragma once

#include <cstddef>

#include "posttext/editor_text.h"

namespace brindle {

// The longest piece of a line the post editor lays out as one block.
constexpr size_t kPieceLength = 2000;

// The length of the first piece of `line` (editor characters without a line break): the
// whole line when it is at most `pieceLength` long; else a cut after the last blank or
// delimiter of its last eighth (so a word or link is seldom cut), else after the last
// character that is no letter, else at `pieceLength`; never inside a surrogate pair.
// REQUIRES: pieceLength >= 8.
size_t FirstPieceLength(TEditorText line, size_t pieceLength = kPieceLength);

}  // namespace brindle
