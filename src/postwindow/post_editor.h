// TPostEditor: the post window's editor. A plain-text editor that lays out only the lines it
// shows, so a post of megabytes opens and scrolls at once; it still draws the document's
// character formats (colours, underlines) and its inline pictures (QTextImageFormat, the
// image taken from the document's resources by the format's name).
#pragma once

#include <QPlainTextEdit>

#include "postwindow/pointed_text.h"

namespace brindle::postwindow {

class TPostEditor final : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TPostEditor(QWidget* parent = nullptr);

  // The document positions under `viewportPos`.
  TTextHit HitAt(const QPoint& viewportPos) const;
  // Scrolls so that the line of document position `position` is the top line.
  void ScrollLineToTop(int position);
};

}  // namespace brindle::postwindow
