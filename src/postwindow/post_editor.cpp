#include "postwindow/post_editor.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextObjectInterface>
#include <algorithm>

#include "postwindow/post_lines.h"

namespace brindle::postwindow {
namespace {

QImage PictureOf(const QTextDocument& document, const QTextImageFormat& format) {
  return document.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
}

// Sizes and draws the document's inline pictures, which the plain-text layout leaves to a
// handler: at the format's size when it has one, else at the picture's own.
class TPictureObjects final : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)

 public:
  using QObject::QObject;

  QSizeF intrinsicSize(QTextDocument* document, int /*position*/,
                       const QTextFormat& format) override {
    const QTextImageFormat image = format.toImageFormat();
    if (image.hasProperty(QTextFormat::ImageWidth) && image.hasProperty(QTextFormat::ImageHeight))
      return {image.width(), image.height()};
    return PictureOf(*document, image).size();
  }

  void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int /*position*/,
                  const QTextFormat& format) override {
    const QImage picture = PictureOf(*document, format.toImageFormat());
    if (!picture.isNull())
      painter->drawImage(rect, picture);
  }
};

}  // namespace

QFont PostTextFont() {
  QFont font(QStringLiteral("Fixedsys"));
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPixelSize(13);
  return font;
}

qreal PostTabDistance(const QFont& font) {
  return 4 * QFontMetricsF(font).horizontalAdvance(u' ');
}

TPostEditor::TPostEditor(QWidget* parent) : QPlainTextEdit(parent) {
  document()->documentLayout()->registerHandler(QTextFormat::ImageObject,
                                                new TPictureObjects(this));
}

TTextHit TPostEditor::HitAt(const QPoint& viewportPos) const {
  const QTextCursor nearest = cursorForPosition(viewportPos);
  TTextHit hit{-1, nearest.position()};
  // Over a character: inside one of its block's lines, between the line's ends.
  const QTextBlock block = nearest.block();
  const QPointF inBlock =
      QPointF(viewportPos) - blockBoundingGeometry(block).translated(contentOffset()).topLeft();
  const QTextLayout& layout = *block.layout();
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    const QRectF box = line.naturalTextRect();
    if (inBlock.y() < box.top() || inBlock.y() >= box.bottom())
      continue;
    if (inBlock.x() >= box.left() && inBlock.x() <= box.right())
      hit.Exact = block.position() + line.xToCursor(inBlock.x(), QTextLine::CursorOnCharacter);
    break;
  }
  return hit;
}

void TPostEditor::keyPressEvent(QKeyEvent* event) {
  if (isReadOnly()) {
    QPlainTextEdit::keyPressEvent(event);
    return;
  }
  // Shift+Enter too: a post has no line break within a line.
  const bool enter =
      (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) == Qt::NoModifier;
  if (enter) {
    // A line end of its own, not a copy of the break of the block it splits.
    QTextCursor cursor = textCursor();
    InsertLines(cursor, QStringLiteral("\n"));
    setTextCursor(cursor);
    ensureCursorVisible();
    event->accept();
    return;
  }
  if (DeleteAcrossPiece(*event)) {
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

bool TPostEditor::canInsertFromMimeData(const QMimeData* source) const {
  return source->hasImage() || QPlainTextEdit::canInsertFromMimeData(source);
}

void TPostEditor::insertFromMimeData(const QMimeData* source) {
  // A picture without text (a screenshot, a picture copied from a browser) is no text.
  if (source->hasImage() && !source->hasText() && !source->hasUrls()) {
    emit imagePasted(qvariant_cast<QImage>(source->imageData()));
    return;
  }
  if (!source->hasText()) {
    QPlainTextEdit::insertFromMimeData(source);
    return;
  }
  QString text = source->text();
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  QTextCursor cursor = textCursor();
  InsertLines(cursor, text);
  setTextCursor(cursor);
  ensureCursorVisible();
}

bool TPostEditor::DeleteAcrossPiece(const QKeyEvent& event) {
  const bool back = event.key() == Qt::Key_Backspace && event.modifiers() == Qt::NoModifier;
  const bool forward = event.key() == Qt::Key_Delete && event.modifiers() == Qt::NoModifier;
  QTextCursor cursor = textCursor();
  if ((!back && !forward) || cursor.hasSelection())
    return false;
  const QTextBlock block = cursor.block();
  if (back && cursor.atBlockStart() && BreakBefore(block) == TBreak::Piece &&
      block.previous().length() > 1) {
    cursor.setPosition(cursor.position() - 1);
    cursor.deletePreviousChar();
  } else if (forward && cursor.atBlockEnd() && block.next().isValid() &&
             BreakBefore(block.next()) == TBreak::Piece && block.next().length() > 1) {
    cursor.setPosition(cursor.position() + 1);
    cursor.deleteChar();
  } else {
    return false;
  }
  setTextCursor(cursor);
  return true;
}

void TPostEditor::ScrollLineToTop(int position) {
  const QTextBlock block = document()->findBlock(position);
  blockBoundingRect(block);  // lays the block out: its lines are counted below
  const int line = block.layout()->lineForTextPosition(position - block.position()).lineNumber();
  // The scroll bar counts the lines shown (every line of a wrapped block).
  verticalScrollBar()->setValue(block.firstLineNumber() + std::max(line, 0));
}

}  // namespace brindle::postwindow

#include "post_editor.moc"
