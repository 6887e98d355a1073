// TPostEditor: the post window's editor. A plain-text editor that lays out only the lines it
// shows, so a post of megabytes opens and scrolls at once; it still draws the document's
// character formats (colours, underlines) and its inline pictures (QTextImageFormat, the
// image taken from the document's resources by the format's name). A long line is shown in
// pieces (post_lines.h): Backspace and Delete at a piece's edge delete the character beyond
// it, as within one line. Enter and pastes make their line breaks through InsertLines
// (post_lines.h).
#pragma once

#include <QPlainTextEdit>

#include "postwindow/pointed_text.h"

namespace brindle::postwindow {

// The font posts are shown in, in the post window and the preview pane: "Fixedsys" where it
// exists, else the desktop's fixed-pitch font; 13 pixels.
QFont PostTextFont();
// A tab's width in `font`: four characters, as code is mostly indented.
qreal PostTabDistance(const QFont& font);

class TPostEditor final : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TPostEditor(QWidget* parent = nullptr);

  // The document positions under `viewportPos`.
  TTextHit HitAt(const QPoint& viewportPos) const;
  // Scrolls so that the line of document position `position` is the top line.
  void ScrollLineToTop(int position);

 signals:
  // A picture pasted or dropped (without a file): the window makes it an attachment.
  void imagePasted(const QImage& image);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  // Backspace at a piece's start or Delete at the end of a block a piece follows: deletes the
  // character on the far side of the break. False when the key is no such deletion.
  bool DeleteAcrossPiece(const QKeyEvent& event);
};

}  // namespace brindle::postwindow
