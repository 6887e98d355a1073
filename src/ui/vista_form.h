// TVistaForm: the skinned frame of a window. It turns its window into a borderless one and
// draws the frame behind the window's own controls: the textured background with its lighter
// title band, the logo, the title, the glossy caption buttons, a thin outline with rounded
// top corners and the main area in which the window's layout places its controls. Dragging
// the background or the title moves the window, its edges resize it, a double-click on the
// title maximises it to the screen's work area.
//
// The frame is a child of its window, kept below the window's own controls, and sets the
// margins of the window's layout so that the controls fill the main area (and, with an icon
// area, the band under the title). When the style manager asks for the desktop's own window
// frame, the frame hides itself and gives the window back its system border.
#pragma once

#include <QColor>
#include <QImage>
#include <QMargins>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "look/frame_layout.h"
#include "ui/caption_button.h"

namespace brindle::ui {

class TVistaForm final : public QWidget {
  Q_OBJECT
 public:
  // Frames `window`, a top-level widget that owns the frame. The window's layout, when it
  // has one, must exist already: its own margins stay inside the main area.
  explicit TVistaForm(QWidget* window);
  ~TVistaForm() override;

  // --- Settings ---
  int TransparentPercent() const { return transparentPercent_; }
  // 0..100 makes the window (100 − percent) per cent opaque; other values are ignored.
  void SetTransparentPercent(int percent);
  bool CanFormResize = true;  // edges resize the window and the maximise button works
  int WinBorder = 5;          // width of the edge zone that resizes the window
  int WinBorderWidth() const { return metrics_.winBorderWidth; }
  void SetWinBorderWidth(int width);
  bool AllCornerRound = false;
  QColor ButtonHotColor{134, 68, 224};
  QColor CloseButtonHotColor{209, 35, 2};
  QColor CloseButtonColor{183, 58, 38};
  QString Caption() const;
  void SetCaption(const QString& caption);  // the window title
  bool SharedStyle() const { return sharedStyle_; }
  QColor MainAreaColor() const { return mainAreaColor_; }
  void SetMainAreaColor(const QColor& colour);
  bool UseSharedColor = true;  // stored setting; nothing depends on it
  int TitleGradientLevel = 30;
  float TitleGamma = 1.0F;
  bool IsShadowTitle = false;
  QColor TitleColor{0, 0, 128};
  bool LogoVisible = true;
  // Which caption buttons the window has.
  TCaptionButtons BorderIcons;
  // The frame's geometry settings: title height, icon area.
  void SetTitleHeight(int height);
  void SetIconArea(bool on, int height = 52);
  const TFrameMetrics& Metrics() const { return metrics_; }
  // Called after each layout with the icon area (in window coordinates).
  std::function<void(const QRect& iconArea)> OnFormRealign;

  // The rendered background with its decorations (device pixels at the window's ratio).
  const QImage& BackGroundImage() const { return rendered_; }
  // The colour of the background source's key pixel, (source width − 33, 12).
  QColor WindowColor() const { return windowColor_; }
  const TFrameLayout& Layout() const { return layout_; }

  // Presses, moves and double-clicks on `area`, a plain part of the window's controls over
  // the background (such as a tool row over the icon area), act as on the background itself:
  // they move the skinned window and maximise it.
  void AddDragArea(QWidget* area);

  // Lays out and paints the frame when the window is visible or `force` is true.
  void RefreshFrame(bool force);

  // The caption buttons' commands. Minimise minimises the window; maximise toggles between
  // maximised (to the work area) and normal unless the window cannot be resized; close asks
  // the window to close.
  void VistaForm_ImageMinClick();
  void VistaForm_ImageMaxClick();
  void VistaForm_ImageCloseClick();

  // Shows the look the style manager asks for: the skinned frame or the desktop's frame.
  void ApplyLook();
  bool Skinned() const { return skinned_; }

  TCaptionButton* VistaForm_ImageMin = nullptr;
  TCaptionButton* VistaForm_ImageMax = nullptr;
  TCaptionButton* VistaForm_ImageClose = nullptr;

 signals:
  // The frame asked the desktop to move or resize the window from a press.
  void systemMoveStarted();
  void systemResizeStarted(Qt::Edges edges);
  // The look changed between the skinned frame and the desktop's frame.
  void lookChanged(bool skinned);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // The frame's answer to the pointer at `p` (frame coordinates), on the frame or a drag area.
  void HandleMouse(const QMouseEvent& event, QPoint p);
  void Press(QPoint p);
  void PointerMoved(QPoint p, Qt::MouseButtons held);
  void LayoutFrame();
  void UpdateFrame();
  void PaintButtons();
  // Renders the background and decorations for the window's size and pixel ratio.
  void RenderBackground();
  void ApplyMargins();
  bool Maximised() const;
  void ShowButton(TCaptionButton* button, TButtonState state);
  void ButtonEnter(QWidget* control);
  void ButtonLeave(QWidget* control);
  QRect TitleRect() const;

  QWidget* window_;
  TFrameMetrics metrics_;
  TFrameLayout layout_;
  QImage pristine_;  // the background source every rendering starts from
  QImage rendered_;
  QImage logo_;
  QColor windowColor_;
  QColor mainAreaColor_{171, 203, 173};
  QMargins ownMargins_;  // the window layout's own margins
  int transparentPercent_ = 0;
  bool sharedStyle_ = false;
  bool skinned_ = false;
  bool dragFlag_ = false;  // the last left press on the background was in the drag zone
  // Where a left press on the title or the drag zone was, until the pointer moves far enough
  // to start a move or the button is released.
  std::optional<QPoint> movePress_;
  std::vector<const QObject*> dragAreas_;
};

// The frame of a child window (post window, dialogs): a light yellow title, no icon area,
// the given caption buttons; `canResize` false keeps the window's size.
TVistaForm* FrameChildWindow(QWidget& window, const TCaptionButtons& buttons, bool canResize);

}  // namespace brindle::ui
