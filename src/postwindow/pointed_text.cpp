/*
 * Reports the line, column, word and link at a point of a text view. The point is moved by the
 * scroll offsets into document coordinates and hit-tested to a character position; the line's text
 * around it then goes to LinkAtPosition. Line and column are filled in even when the point is
 * beside the text, while word and link need a character under it.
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

TPointedText PointedTextAt(const QTextEdit& view, const QPoint& viewportPos,
                           const std::string& attachFolder) {
  TPointedText pointed;
  // The character under the point; beside the text, the nearest place for line and column.
  const QPointF documentPos = QPointF(viewportPos) + QPointF(view.horizontalScrollBar()->value(),
                                                             view.verticalScrollBar()->value());
  const QTextDocument* document = view.document();
  const int hit = document->documentLayout()->hitTest(documentPos, Qt::ExactHit);
  const int position =
      hit >= 0 ? hit : document->documentLayout()->hitTest(documentPos, Qt::FuzzyHit);
  const QTextBlock block = document->findBlock(std::max(position, 0));
  pointed.Line = block.blockNumber() + 1;
  // Counted from 1: position 12 in a block that starts at 10 is column 3.
  pointed.Column = std::max(position, 0) - block.position() + 1;
  // Only a point over a character, not beyond the end of its line, has a word.
  if (hit < 0 || !block.isValid() || hit - block.position() >= block.length() - 1)
    return pointed;
  const QString lineText = block.text();
  // One line is enough, because a line break is a link delimiter and no word reaches across it.
  const TLinkAt at = LinkAtPosition(ui::EditorView(lineText), hit - block.position());
  const QString part = lineText.mid(at.Range.Start, at.Range.Length);
  pointed.Word = part;
  if (at.Kind == TLinkKind::Attachment) {
    pointed.Link = AttachmentPathOf(attachFolder, part);
    if (!pointed.Link.empty())
      pointed.Word = ui::PathToText(pointed.Link);
  } else if (at.Kind != TLinkKind::None) {
    pointed.Link = ui::TextToBytes(part);
  }
  // A kind is reported only together with a link: a marker that gave no path keeps its own text as
  // Word and the default kind.
  if (!pointed.Link.empty())
    pointed.Kind = at.Kind;
  return pointed;
}

}  // namespace brindle::postwindow
