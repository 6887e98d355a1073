/*
 * Paints a caption button in two layers, a body built row by row and a glyph on top, from a
 * TButtonLook alone. The widget stores such a look and hands it to PaintCaptionButton, which also
 * works on any other painter. A new look is what changes the picture: the stored state is kept for
 * callers and does not reach the drawing. Mouse events only become signals, so the button looks
 * the same until a caller answers them through SetLook.
 */
#include "ui/caption_button.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "look/frame_pixels.h"

namespace brindle::ui {
namespace {

const QColor kOuterLine(44, 52, 62);
const QColor kGlyphOutline(83, 86, 102);
const QColor kGlyphInnerFrame(85, 88, 104);
const QColor kCrossOutline(84, 87, 103);
const QColor kCrossStroke(233, 233, 233);
constexpr int kEndLightening = 30;  // the pixel beyond each end of a row

// Goes through the 8-bit TRgb that Lighten works on, so the result is opaque whatever alpha `base`
// had.
QColor Lightened(const QColor& base, double percent) {
  const TRgb c =
      Lighten(TRgb{uint8_t(base.red()), uint8_t(base.green()), uint8_t(base.blue())}, percent);
  return QColor(c.r, c.g, c.b);
}

// How many pixels the rounded outer corner takes from row `row` of a button `height` high.
int CornerCut(int row, int height) {
  // Counts from the nearer of top and bottom, so both round alike: at height 18, rows 0 and 17
  // lose 2 pixels, rows 1 and 16 lose 1, the others none.
  const int fromEdge = std::min(row, height - 1 - row);
  return fromEdge == 0 ? 2 : fromEdge == 1 ? 1 : 0;
}

void PaintBody(QPainter& painter, const QRect& r, const TButtonLook& look) {
  // Sides that meet a neighbouring button stay square, so a group is rounded only at its outer
  // ends.
  const bool roundLeft = look.place == TButtonPlace::Alone || look.place == TButtonPlace::LeftEnd;
  const bool roundRight = look.place == TButtonPlace::Alone || look.place == TButtonPlace::RightEnd;
  const std::vector<double> rows = ButtonRowLightening(r.height(), look.percent);
  for (int row = 0; row < r.height(); ++row) {
    const int y = r.top() + row;
    const int left = r.left() + (roundLeft ? CornerCut(row, r.height()) : 0);
    const int right = r.right() - (roundRight ? CornerCut(row, r.height()) : 0);
    const double lightening = rows[static_cast<size_t>(row)];
    painter.fillRect(QRect(QPoint(left, y), QPoint(right, y)), Lightened(look.base, lightening));
    const QColor end = Lightened(look.base, lightening + kEndLightening);
    painter.fillRect(QRect(left, y, 1, 1), end);
    painter.fillRect(QRect(right, y, 1, 1), end);
  }
  // The outer lines: dark along the top and the sides, the edge colour along the bottom.
  QPainterPath outline;
  // Half a pixel inwards puts the one-pixel pen on pixel centres: a rect over columns 0 to 9 gets
  // its side lines at 0.5 and 9.5.
  const QRectF f = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal lr = roundLeft ? 2.5 : 0;
  const qreal rr = roundRight ? 2.5 : 0;
  // Runs up the left side, along the top and down the right; the path stays open because the
  // bottom line has its own colour.
  outline.moveTo(f.left(), f.bottom() - lr);
  outline.lineTo(f.left(), f.top() + lr);
  outline.lineTo(f.left() + lr, f.top());
  outline.lineTo(f.right() - rr, f.top());
  outline.lineTo(f.right(), f.top() + rr);
  outline.lineTo(f.right(), f.bottom() - rr);
  painter.setPen(QPen(kOuterLine, 1));
  painter.drawPath(outline);
  painter.setPen(QPen(look.edge, 1));
  painter.drawLine(QPointF(f.left() + lr, f.bottom()), QPointF(f.right() - rr, f.bottom()));
}

void PaintBox(QPainter& painter, const QRect& box) {
  QLinearGradient fill(box.topLeft(), box.bottomLeft());
  fill.setColorAt(0, Qt::white);
  fill.setColorAt(1, QColor(198, 198, 198));
  painter.fillRect(box, fill);
  painter.setPen(kGlyphOutline);
  // With a one-pixel pen drawRect covers one pixel more than the rectangle each way, so the size
  // is reduced by 1 to stay on the fill.
  painter.drawRect(box.adjusted(0, 0, -1, -1));
  painter.setPen(kGlyphInnerFrame);
  painter.drawRect(box.adjusted(2, 3, -3, -3));
}

void PaintGlyph(QPainter& painter, const QRect& r, TCaptionKind kind) {
  const QPoint c = r.center();
  switch (kind) {
    case TCaptionKind::Minimise: {
      const QRect bar(c.x() - 5, c.y() + 1, 11, 5);
      painter.setPen(kGlyphOutline);
      painter.drawRect(bar.adjusted(0, 0, -1, -1));
      const QColor lines[] = {QColor(254, 254, 254), QColor(220, 220, 220), QColor(215, 215, 215)};
      for (int i = 0; i < 3; ++i)
        painter.fillRect(QRect(bar.left() + 1, bar.top() + 1 + i, bar.width() - 2, 1), lines[i]);
      break;
    }
    case TCaptionKind::Maximise:
      PaintBox(painter, QRect(c.x() - 6, c.y() - 5, 13, 11));
      break;
    case TCaptionKind::Restore:
      PaintBox(painter, QRect(c.x() - 3, c.y() - 6, 10, 9));
      // Drawn second so that this box, 3 pixels left and 4 down, covers part of the one behind it.
      PaintBox(painter, QRect(c.x() - 6, c.y() - 2, 10, 9));
      break;
    case TCaptionKind::Close: {
      painter.setRenderHint(QPainter::Antialiasing, true);
      const QPointF a(c.x() - 3.5, c.y() - 3.5), b(c.x() + 4.5, c.y() + 4.5);
      const QPointF d(c.x() + 4.5, c.y() - 3.5), e(c.x() - 3.5, c.y() + 4.5);
      // Both diagonals get the wide dark stroke before either gets the narrow light one, which
      // leaves a dark rim of about 1 pixel. Finishing one diagonal first would let the other's rim
      // cut through its light stroke.
      for (const auto& [colour, width] :
           {std::pair{kCrossOutline, 4.0}, std::pair{kCrossStroke, 2.0}}) {
        painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::SquareCap));
        painter.drawLine(a, b);
        painter.drawLine(d, e);
      }
      painter.setRenderHint(QPainter::Antialiasing, false);
      break;
    }
  }
}

}  // namespace

void PaintCaptionButton(QPainter& painter, const QRect& rect, const TButtonLook& look) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  PaintBody(painter, rect, look);
  PaintGlyph(painter, rect, look.kind);
  painter.restore();
}

TCaptionButton::TCaptionButton(const QString& name, QWidget* parent) : QWidget(parent) {
  setObjectName(name);
  setFixedSize(kSmallButtonWidth, kCaptionButtonHeight);
  // The cut corners are never painted, so the parent has to show through there.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TCaptionButton::SetLook(const TButtonLook& look) {
  look_ = look;
  update();
}

void TCaptionButton::SetState(TButtonState state) {
  state_ = state;
}

void TCaptionButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintCaptionButton(painter, rect(), look_);
}

void TCaptionButton::mousePressEvent(QMouseEvent* event) {
  emit pressed();
  event->accept();
}

void TCaptionButton::mouseReleaseEvent(QMouseEvent* event) {
  emit released();
  // Qt sends the release to the widget that was pressed even if the pointer has left it, so
  // dragging off the button before letting go cancels the click. released() comes first in either
  // case.
  if (rect().contains(event->position().toPoint()))
    emit clicked();
  event->accept();
}

}  // namespace brindle::ui
