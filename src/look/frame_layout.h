// Where the parts of the skinned window frame go, and what a press on the frame means:
// the title band, the caption buttons and their places in their group, the logo, the main
// area, the icon area, the edges that resize the window and the zone that moves it.
#pragma once

namespace brindle {

struct TRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int Right() const { return left + width; }   // one past the last column
  int Bottom() const { return top + height; }  // one past the last row
  bool operator==(const TRect&) const = default;
};

// The frame's settings that the layout reads, with their defaults.
struct TFrameMetrics {
  int winBorderWidth = 6;  // top of the title text and gap below the main area
  int titleHeight = 40;
  bool hasIconArea = true;
  int iconAreaHeight = 52;
  int Margin() const { return winBorderWidth + 2; }  // the side margin
};

// The caption buttons shown.
struct TCaptionButtons {
  bool minimise = true;
  bool maximise = true;
  bool close = true;
};

inline constexpr int kCloseButtonWidth = 42;
inline constexpr int kSmallButtonWidth = 26;  // minimise and maximise
inline constexpr int kCaptionButtonHeight = 18;
inline constexpr int kLogoSize = 32;

struct TFrameLayout {
  int titleBottom = 0;  // the last row of the title band
  int contentTop = 0;   // the top of the main area
  TRect title;
  TRect minimise;  // placed even when hidden (then at the left edge of the buttons to its right)
  TRect maximise;
  TRect close;
  TRect logo;
  TRect mainArea;
  TRect iconArea;  // between the title band and the main area, left of the visible buttons
};

// The layout of a window of width × height.
TFrameLayout LayoutFrame(int width, int height, const TFrameMetrics& metrics,
                         const TCaptionButtons& shown, bool logoShown);

// A button's place in the group of visible caption buttons; ends and single buttons have
// rounded outer corners.
enum class TButtonPlace { Alone, LeftEnd, Middle, RightEnd };
TButtonPlace MinimisePlace(const TCaptionButtons& shown);
TButtonPlace MaximisePlace(const TCaptionButtons& shown);
TButtonPlace ClosePlace(const TCaptionButtons& shown);

// The window edges that a point (x, y) of a window of width × height lies on, with
// `border` the width of the resize zone: x ≤ border is the left edge, x ≥ width − border
// the right one, and the same for top and bottom.
struct TEdges {
  bool left = false;
  bool right = false;
  bool top = false;
  bool bottom = false;
  bool Any() const { return left || right || top || bottom; }
  bool operator==(const TEdges&) const = default;
};
TEdges ResizeEdges(int x, int y, int width, int height, int border);

// True when a press at (x, y) on the frame's background moves the window: outside the four
// 8 × 8 corner squares and on no resize edge.
bool InDragZone(int x, int y, int width, int height, int border);

}  // namespace brindle
