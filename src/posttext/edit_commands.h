// The text decisions of the post window's editing commands: indenting and outdenting the
// selected lines, and where "Find Next" goes.
#pragma once

#include <string>

#include "posttext/editor_text.h"

namespace brindle {

// The selected lines (editor text, "\n" between lines), each with two blanks in front,
// joined by "\n" with no line break after the last: a selection ending in a line break
// gives back one line break less. Empty lines become two blanks. "" for "".
std::u16string IndentLines(TEditorText selection);

// The same, each line losing up to two leading blanks (a tab or anything else stays).
std::u16string OutdentLines(TEditorText selection);

// Where "Find Next" finds `what` (ASCII case ignored, any occurrence): searching from the
// selection's end when something is selected, else from the start of the text. -1 when
// there is no further occurrence; the selection is then emptied, so the next search
// starts at the top again.
int NextFindPosition(TEditorText text, TEditorText what, int selectionStart, int selectionLength);

// Where "Find Previous" finds `what`: the last occurrence that starts before the selection's
// start when something is selected, else the last one of the text. -1 when there is none
// (the selection is then emptied, so the next search starts at the end again).
int PreviousFindPosition(TEditorText text, TEditorText what, int selectionStart,
                         int selectionLength);

}  // namespace brindle
