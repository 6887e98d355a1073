/*
 * Chooses where to cut an overlong line for display, trying ever less tidy places until one is
 * found.
 */
#include "posttext/display_pieces.h"

namespace brindle {
namespace {

constexpr bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}

// The cut after the last character of line[from, to) that `fits`; 0 when none does.
template <typename Fits>
size_t LastCutAfter(TEditorText line, size_t from, size_t to, Fits fits) {
  for (size_t cut = to; cut > from; --cut) {
    if (fits(line[cut - 1]))
      return cut;
  }
  return 0;
}

}  // namespace

size_t FirstPieceLength(TEditorText line, size_t pieceLength) {
  if (line.size() <= pieceLength)
    return line.size();
  // For a pieceLength of 2000, from is 1750, so cuts from 2000 down to 1751 are tried. No cut
  // found can be 0, which leaves 0 free to mean none.
  const size_t from = pieceLength - pieceLength / 8;
  if (const size_t cut = LastCutAfter(line, from, pieceLength, IsLinkDelimiter))
    return cut;
  const auto noLetter = [](char16_t c) {
    return c < 0x80 && !IsWordChar(c) && !(c >= u'0' && c <= u'9');
  };
  // Only ASCII characters qualify, so this cut cannot split a surrogate pair.
  if (const size_t cut = LastCutAfter(line, from, pieceLength, noLetter))
    return cut;
  return IsHighSurrogate(line[pieceLength - 1]) ? pieceLength - 1 : pieceLength;
}

}  // namespace brindle
