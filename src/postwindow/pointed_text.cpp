/*
 * Maps a point in a rich-text view to a document position, and that position to a line, column,
 * word and link. The hit carries two positions because a word needs a character exactly under the
 * point, while line and column can also come from the nearest place. The second step needs only
 * the document, so a hit worked out by another kind of view serves as well.
 */
#include "postwindow/pointed_text.h"

#include <QAbstractTextDocumentLayout>
#include <QPoint>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>

#include "postwindow/post_decoration.h"
#include "ui/text_bridge.h"

namespace brindle::postwindow {

TTextHit HitAt(const QTextEdit& view, const QPoint& viewportPos) {
  const QPointF documentPos = QPointF(viewportPos) + QPointF(view.horizontalScrollBar()->value(),
                                                             view.verticalScrollBar()->value());
  const QAbstractTextDocumentLayout& layout = *view.document()->documentLayout();
  const int exact = layout.hitTest(documentPos, Qt::ExactHit);
  // Even the fuzzy test can give -1; the nearest place is then the document's start.
  return {exact, exact >= 0 ? exact : std::max(layout.hitTest(documentPos, Qt::FuzzyHit), 0)};
}

TPointedText PointedTextAt(const QTextDocument& document, const TTextHit& hit,
                           const std::string& attachFolder) {
  TPointedText pointed;
  // The character under the point; beside the text, the nearest place for line and column.
  const int position = hit.Exact >= 0 ? hit.Exact : hit.Nearest;
  const QTextBlock block = document.findBlock(position);
  pointed.Line = block.blockNumber() + 1;
  // In a block that starts at 10, position 12 is column 3.
  pointed.Column = position - block.position() + 1;
  // Only a point over a character, not beyond the end of its line, has a word.
  if (hit.Exact < 0 || !block.isValid() || hit.Exact - block.position() >= block.length() - 1)
    return pointed;
  const QString lineText = block.text();
  const TLinkAt at = LinkAtPosition(ui::EditorView(lineText), hit.Exact - block.position());
  const QString part = lineText.mid(at.Range.Start, at.Range.Length);
  pointed.Word = part;
  // A marker that yields no path leaves Link empty: Word stays the marker's own text and Kind
  // stays None.
  if (at.Kind == TLinkKind::Attachment) {
    pointed.Link = AttachmentPathOf(attachFolder, part);
    if (!pointed.Link.empty())
      pointed.Word = ui::PathToText(pointed.Link);
  } else if (at.Kind != TLinkKind::None) {
    pointed.Link = ui::TextToBytes(part);
  }
  if (!pointed.Link.empty())
    pointed.Kind = at.Kind;
  return pointed;
}

}  // namespace brindle::postwindow
