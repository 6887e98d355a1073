/*
 * Computes the window frame's rectangles and classifies points on it from plain numbers, with no
 * state kept between calls. LayoutFrame places the caption buttons from the right edge leftwards,
 * and the x left over after the last visible one limits the title and the icon area. InDragZone
 * relies on ResizeEdges, so with the same border a point that resizes the window does not also
 * move it.
 */
#include "look/frame_layout.h"

#include <algorithm>

namespace brindle {
namespace {

constexpr int kButtonTop = 1;
constexpr int kButtonRightGap = 4;  // between the last button and the margin
constexpr int kTitleGap = 8;        // around the title text
constexpr int kCornerSquare = 8;

// Places a button of `width` ending at x; a visible one moves x to its left edge.
TRect PlaceButton(int& x, int width, bool visible) {
  if (!visible)
    return TRect{x, kButtonTop, width, kCaptionButtonHeight};
  x -= width;
  return TRect{x, kButtonTop, width, kCaptionButtonHeight};
}

}  // namespace

TFrameLayout LayoutFrame(int width, int height, const TFrameMetrics& metrics,
                         const TCaptionButtons& shown, bool logoShown) {
  const int m = metrics.Margin();
  const int b = metrics.winBorderWidth;
  TFrameLayout out;
  out.titleBottom = b + metrics.titleHeight;
  out.contentTop = out.titleBottom + (metrics.hasIconArea ? metrics.iconAreaHeight : 0);

  // With default metrics and a width of 800, x starts at 788 and the three buttons land at 746,
  // 720 and 694; the order of the calls is their order from right to left.
  int x = width - m - kButtonRightGap;
  out.close = PlaceButton(x, kCloseButtonWidth, shown.close);
  out.maximise = PlaceButton(x, kSmallButtonWidth, shown.maximise);
  out.minimise = PlaceButton(x, kSmallButtonWidth, shown.minimise);

  out.logo = TRect{m + 2, (metrics.titleHeight - kLogoSize) / 2 + b - 1, kLogoSize, kLogoSize};
  const int titleLeft = (logoShown ? out.logo.Right() : m) + kTitleGap;
  // In that example the logo ends at 42, so the title starts at 50 and is 694 - 50 - 8 = 636 wide.
  out.title = TRect{titleLeft, b, std::max(0, x - titleLeft - kTitleGap), metrics.titleHeight};

  const int mainHeight = std::min(height - out.contentTop - b, height - m - out.contentTop);
  out.mainArea = TRect{m, out.contentTop, std::max(0, width - 2 * m), std::max(0, mainHeight)};
  // The icon area runs from the row under the title band down to the main area, left of the
  // caption buttons.
  out.iconArea = TRect{m, out.titleBottom + 1, std::max(0, x - m),
                       std::max(0, out.contentTop - (out.titleBottom + 1))};
  return out;
}

TButtonPlace MinimisePlace(const TCaptionButtons& shown) {
  return shown.maximise || shown.close ? TButtonPlace::LeftEnd : TButtonPlace::Alone;
}

TButtonPlace MaximisePlace(const TCaptionButtons& shown) {
  if (shown.minimise && shown.close)
    return TButtonPlace::Middle;
  if (shown.minimise)
    return TButtonPlace::RightEnd;
  if (shown.close)
    return TButtonPlace::LeftEnd;
  return TButtonPlace::Alone;
}

TButtonPlace ClosePlace(const TCaptionButtons& shown) {
  return shown.minimise || shown.maximise ? TButtonPlace::RightEnd : TButtonPlace::Alone;
}

TEdges ResizeEdges(int x, int y, int width, int height, int border) {
  // In a window narrower than two borders, opposite edges can both be set: width 10, border 6 and
  // x 5 give left and right.
  return TEdges{x <= border, x >= width - border, y <= border, y >= height - border};
}

bool InDragZone(int x, int y, int width, int height, int border) {
  const bool nearLeft = x < kCornerSquare;
  const bool nearRight = x >= width - kCornerSquare;
  const bool nearTop = y < kCornerSquare;
  const bool nearBottom = y >= height - kCornerSquare;
  // Corners are refused even off the edges: with border 6, the point (7, 7) lies on none.
  if ((nearLeft || nearRight) && (nearTop || nearBottom))
    return false;
  return !ResizeEdges(x, y, width, height, border).Any();
}

}  // namespace brindle
