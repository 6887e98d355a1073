/*
 * Computes the results of editing commands as plain text and positions, without touching an
 * editor. Indenting and outdenting share MapLines and differ only in what they append for each
 * line; the two searches return a start position or -1.
 */
#include "posttext/edit_commands.h"

namespace brindle {

namespace {

// Applies `change` to every line of `selection` and joins the lines with "\n"; a final line
// break ends the last line and adds no empty line after it.
template <typename ChangeLine>
std::u16string MapLines(TEditorText selection, ChangeLine change) {
  std::u16string out;
  out.reserve(selection.size() + selection.size() / 8 + 2);
  size_t from = 0;
  while (from < selection.size()) {
    size_t end = selection.find(u'\n', from);
    if (end == TEditorText::npos)
      end = selection.size();
    // Tests from and not whether out is empty: outdenting "\nb" leaves out empty after the first
    // line, yet the break before "b" is still due.
    if (from > 0)
      out += u'\n';
    change(selection.substr(from, end - from), out);
    from = end + 1;
  }
  return out;
}

}  // namespace

std::u16string IndentLines(TEditorText selection) {
  return MapLines(selection, [](TEditorText line, std::u16string& out) {
    out += u"  ";
    out += line;
  });
}

std::u16string OutdentLines(TEditorText selection) {
  return MapLines(selection, [](TEditorText line, std::u16string& out) {
    for (int i = 0; i < 2 && !line.empty() && line[0] == u' '; ++i)
      line.remove_prefix(1);
    out += line;
  });
}

int NextFindPosition(TEditorText text, TEditorText what, int selectionStart, int selectionLength) {
  const size_t from =
      selectionLength > 0 ? static_cast<size_t>(selectionStart + selectionLength) : 0;
  // A selection that reaches beyond the text ends the search here, before FindNoCase is given a
  // start outside it.
  if (from > text.size())
    return -1;
  const size_t at = FindNoCase(text, what, from);
  return at == TEditorText::npos ? -1 : static_cast<int>(at);
}

int PreviousFindPosition(TEditorText text, TEditorText what, int selectionStart,
                         int selectionLength) {
  // With nothing selected the limit lies past every possible position, so it excludes no
  // occurrence.
  const size_t before = selectionLength > 0 ? static_cast<size_t>(selectionStart) : text.size() + 1;
  int last = -1;
  // Walks forward and keeps the last hit before the limit. Stepping by one character also finds
  // overlapping occurrences: "aa" in "aaa" is found at 0, then at 1.
  for (size_t at = FindNoCase(text, what, 0); at != TEditorText::npos && at < before;
       at = FindNoCase(text, what, at + 1)) {
    last = static_cast<int>(at);
  }
  return last;
}

}  // namespace brindle
