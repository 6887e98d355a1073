// What lies under a point of a shown post (the post window's editor, a preview): the line
// and column, the word, and the link that a double-click opens.
#pragma once

#include <QString>
#include <string>

#include "posttext/post_links.h"

class QPoint;
class QTextDocument;
class QTextEdit;

namespace brindle::postwindow {

struct TPointedText {
  int Line = 1;      // 1-based; beside the text, the nearest place
  int Column = 1;    // 1-based
  QString Word;      // the word or link under the point; an attachment's file path
  std::string Link;  // code-page bytes, a full path for an attachment; empty: no link
  TLinkKind Kind = TLinkKind::None;  // None when Link is empty
};

// Where a point of a view lies in its document.
struct TTextHit {
  int Exact = -1;   // the character under the point; -1 beside the text
  int Nearest = 0;  // the place nearest the point
};

// The positions under `viewportPos` of a rich-text view.
TTextHit HitAt(const QTextEdit& view, const QPoint& viewportPos);

// The text at `hit` of `document`; attachment markers name files in `attachFolder`.
TPointedText PointedTextAt(const QTextDocument& document, const TTextHit& hit,
                           const std::string& attachFolder);

}  // namespace brindle::postwindow
