/*
 * A letter-case-blind search over editor text and the widening of ASCII words, so both can be
 * compared unit by unit.
 */
#include "posttext/editor_text.h"

namespace brindle {

size_t FindNoCase(TEditorText text, TEditorText what, size_t from) {
  if (what.empty() || what.size() > text.size())
    return TEditorText::npos;
  const char16_t first = LowerAscii16(what[0]);
  const char16_t firstUpper =
      first >= u'a' && first <= u'z' ? static_cast<char16_t>(first - 32) : first;
  // The last possible start, inclusive. The size check above keeps this subtraction from wrapping;
  // a `from` beyond it skips the loop.
  const size_t last = text.size() - what.size();
  for (size_t i = from; i <= last; ++i) {
    if (text[i] != first && text[i] != firstUpper)
      continue;
    size_t k = 1;
    while (k < what.size() && LowerAscii16(text[i + k]) == LowerAscii16(what[k]))
      ++k;
    if (k == what.size())
      return i;
  }
  return TEditorText::npos;
}

std::u16string AsciiToEditorText(std::string_view ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

}  // namespace brindle
