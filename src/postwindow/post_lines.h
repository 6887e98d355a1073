// A post's line breaks as the post editor keeps them. Each line end of the post, and each cut
// of a long line into display pieces (posttext/display_pieces.h), ends a block of the editor.
// What a break stood for in the post is a property of the format of its block separator
// (BreakBefore): deleting the separator deletes the break with it, an undo brings both back,
// and a separator made by InsertLines (Enter, a paste) records nothing: on saving it takes the
// post's new line end, the post's most common one. So a post keeps its line ends and its
// long lines through an edit and a save.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "posttext/line_ends.h"

class QTextBlock;
class QTextCursor;
class QTextDocument;

namespace brindle::postwindow {

// What a break between two blocks stands for in the post.
enum class TBreak : int { CrLf = 0, Lf = 1, Cr = 2, Piece = 3, New = -1 };

struct TEditorLines {
  QString Text;  // editor characters, one "\n" per break
  // What each "\n" of Text stands for, in order: New for the post's most common line end.
  std::vector<TBreak> Breaks;
  TLineEnd NewLineEnd = TLineEnd::CrLf;
};

// The bytes of a post are decoded in parts of about this many bytes, each ending after a line
// end, so that its text is not held twice (decoded whole, and as editor lines).
constexpr size_t kDecodedPartBytes = 1 << 16;

// The post's bytes as editor lines: ui::EditorTextOf's characters, long lines cut into pieces.
// Decoded `partBytes` (or a little more) at a time.
TEditorLines EditorLinesOf(std::string_view postBytes, size_t partBytes = kDecodedPartBytes);

// What the break before `block` stands for (New for the first block and for breaks made by
// editing).
TBreak BreakBefore(const QTextBlock& block);
// Records `kind` (not New) on the separator before `block` (not the first) through `cursor` of
// its document, as the caller's edit.
void SetBreakBefore(QTextCursor& cursor, const QTextBlock& block, TBreak kind);
// Inserts `text` (editor characters, "\n" between lines) at `cursor`: each line break a block
// separator that records nothing (New).
void InsertLines(QTextCursor& cursor, const QString& text);

// The post's text for the document, in parts: each block's text without its pictures, and
// between two blocks what their break says (a New one `newLineEnd`, a piece nothing); a last
// line that is not empty is ended by `newLineEnd`. `part` is called for each part in order.
void ForEachPostPart(const QTextDocument& document, TLineEnd newLineEnd,
                     const std::function<void(const QString& part)>& part);
// ForEachPostPart's parts joined.
QString PostTextOf(const QTextDocument& document, TLineEnd newLineEnd);
// PostTextOf in the code page's bytes, made part by part: a long post is not held twice more.
std::string PostBytesOf(const QTextDocument& document, TLineEnd newLineEnd);
// The characters of the post's text that its code page cannot hold (ui::CharactersNotKept).
std::vector<char32_t> CharactersNotKeptIn(const QTextDocument& document);

}  // namespace brindle::postwindow
