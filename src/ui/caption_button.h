// The glossy caption buttons of the skinned frame (minimise, maximise/restore, close), drawn
// in code from a base colour, an edge colour, a lightening percentage and the button's place
// in the group of visible buttons.
#pragma once

#include <QColor>
#include <QWidget>

#include "look/frame_layout.h"

namespace brindle::ui {

enum class TCaptionKind { Minimise, Maximise, Restore, Close };
enum class TButtonState { Rest, Hot, Pressed };

// Everything that decides a button's picture.
struct TButtonLook {
  TCaptionKind kind = TCaptionKind::Close;
  TButtonPlace place = TButtonPlace::Alone;
  QColor base;      // the body colour before lightening
  QColor edge;      // the line along the bottom
  int percent = 0;  // lightening of the top row
};

// Paints a button into `rect` (logical pixels; the painter's device pixel ratio applies).
void PaintCaptionButton(QPainter& painter, const QRect& rect, const TButtonLook& look);

// A caption button: draws its look and reports clicks. The frame decides its colours and
// state; pressing draws it pressed, releasing draws it at rest.
class TCaptionButton final : public QWidget {
  Q_OBJECT
 public:
  TCaptionButton(const QString& name, QWidget* parent);

  const TButtonLook& Look() const { return look_; }
  void SetLook(const TButtonLook& look);
  TButtonState State() const { return state_; }
  void SetState(TButtonState state);

 signals:
  void pressed();
  void released();
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TButtonLook look_;
  TButtonState state_ = TButtonState::Rest;
};

}  // namespace brindle::ui
