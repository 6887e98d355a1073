// Where the frame's parts go and which presses move or resize the window.
#include "look/frame_layout.h"

#include <gtest/gtest.h>

namespace brindle {
namespace {

TEST(FrameLayoutTest, DefaultWindow) {
  // The last argument asks for the logo, which fills the 32 pixels from x = 10, so the title
  // starts at 42 + 8 = 50. Close starts at 746, maximise at 720 and minimise at 694, which ends
  // the title at 686.
  const TFrameLayout l = LayoutFrame(800, 600, TFrameMetrics{}, TCaptionButtons{}, true);
  EXPECT_EQ(l.titleBottom, 46);
  EXPECT_EQ(l.contentTop, 98);
  // Buttons from the right, ending 4 pixels inside the 8-pixel margin.
  EXPECT_EQ(l.close, (TRect{800 - 8 - 4 - 42, 1, 42, 18}));
  EXPECT_EQ(l.maximise, (TRect{l.close.left - 26, 1, 26, 18}));
  EXPECT_EQ(l.minimise, (TRect{l.maximise.left - 26, 1, 26, 18}));
  EXPECT_EQ(l.logo, (TRect{10, 4 + 6 - 1, 32, 32}));
  EXPECT_EQ(l.title.left, 42 + 8);
  EXPECT_EQ(l.title.top, 6);
  EXPECT_EQ(l.title.Right(), l.minimise.left - 8);
  EXPECT_EQ(l.mainArea, (TRect{8, 98, 784, 600 - 98 - 8}));
  // The icon area starts one pixel below titleBottom and ends at contentTop, 51 pixels high. Its
  // width counts from the left margin, so it ends exactly at minimise.left: 8 + 686 = 694.
  EXPECT_EQ(l.iconArea, (TRect{8, 47, l.minimise.left - 8, 98 - 47}));
}

TEST(FrameLayoutTest, NoIconAreaNoLogo) {
  TFrameMetrics metrics;
  metrics.hasIconArea = false;
  const TFrameLayout l = LayoutFrame(300, 200, metrics, TCaptionButtons{}, false);
  EXPECT_EQ(l.contentTop, 46);
  // With no logo the title starts 8 pixels inside the 8-pixel margin.
  EXPECT_EQ(l.title.left, 16);
  EXPECT_EQ(l.mainArea.top, 46);
  EXPECT_EQ(l.mainArea.height, 200 - 46 - 8);
}

TEST(FrameLayoutTest, ButtonsForEveryCombination) {
  const int right = 400 - 8 - 4;
  for (int bits = 0; bits < 8; ++bits) {
    // Bits 0, 1 and 2 show minimise, maximise and close.
    const TCaptionButtons shown{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
    const TFrameLayout l = LayoutFrame(400, 300, TFrameMetrics{}, shown, false);
    // The visible buttons sit side by side, right-aligned, in the order min, max, close.
    int x = right;
    for (const auto& [visible, rect, width] :
         {std::tuple{shown.close, l.close, 42}, std::tuple{shown.maximise, l.maximise, 26},
          std::tuple{shown.minimise, l.minimise, 26}}) {
      // A hidden button leaves x alone, so the next visible one closes the gap. For bits = 5,
      // close spans 346 to 388, minimise 320 to 346, and the title ends at 312.
      if (visible) {
        EXPECT_EQ(rect.Right(), x) << "combination " << bits;
        EXPECT_EQ(rect.width, width);
        x = rect.left;
      }
    }
    EXPECT_EQ(l.title.Right(), x - 8) << "combination " << bits;
  }
}

TEST(FrameLayoutTest, ButtonPlaces) {
  using P = TButtonPlace;
  struct Case {
    TCaptionButtons shown;
    P min, max, close;
  };
  // The outermost visible buttons get the ends, and a single one is Alone. With minimise and close
  // shown, the Middle in that row belongs to the hidden maximise and is not compared.
  const Case cases[] = {
      {{true, true, true}, P::LeftEnd, P::Middle, P::RightEnd},
      {{false, false, true}, P::LeftEnd, P::LeftEnd, P::Alone},  // the find box: close alone
      {{true, false, true}, P::LeftEnd, P::Middle, P::RightEnd},
      {{false, true, true}, P::LeftEnd, P::LeftEnd, P::RightEnd},
      {{true, true, false}, P::LeftEnd, P::RightEnd, P::RightEnd},
      {{true, false, false}, P::Alone, P::RightEnd, P::RightEnd},
      {{false, true, false}, P::LeftEnd, P::Alone, P::RightEnd},
  };
  for (const Case& c : cases) {
    const TCaptionButtons& s = c.shown;
    // Only the places of visible buttons matter.
    if (s.minimise) {
      EXPECT_EQ(MinimisePlace(s), c.min) << s.minimise << s.maximise << s.close;
    }
    if (s.maximise) {
      EXPECT_EQ(MaximisePlace(s), c.max) << s.minimise << s.maximise << s.close;
    }
    if (s.close) {
      EXPECT_EQ(ClosePlace(s), c.close) << s.minimise << s.maximise << s.close;
    }
  }
}

TEST(FrameLayoutTest, ResizeEdges) {
  struct Case {
    int x, y;
    // The order is left, right, top, bottom; a corner sets two of them.
    TEdges edges;
  };
  // With a border of 5, x = 5 still counts as left and x = 6 does not, while the right edge starts
  // at 200 - 5 = 195.
  const Case cases[] = {
      {0, 0, {true, false, true, false}},
      {5, 50, {true, false, false, false}},
      {6, 50, {}},
      {195, 50, {false, true, false, false}},
      {194, 50, {}},
      {50, 95, {false, false, false, true}},
      {199, 99, {false, true, false, true}},
      {0, 99, {true, false, false, true}},
      {199, 0, {false, true, true, false}},
      {50, 5, {false, false, true, false}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ResizeEdges(c.x, c.y, 200, 100, 5), c.edges) << c.x << "," << c.y;
}

TEST(FrameLayoutTest, DragZone) {
  EXPECT_TRUE(InDragZone(100, 50, 200, 100, 5));
  EXPECT_FALSE(InDragZone(3, 50, 200, 100, 5));   // left edge
  EXPECT_FALSE(InDragZone(100, 5, 200, 100, 5));  // top edge
  // The corner squares never move the window, even with no resize zone.
  EXPECT_FALSE(InDragZone(7, 7, 200, 100, 0));
  // The squares are 8 pixels wide: 200 - 8 = 192 and 100 - 8 = 92 is the first pixel of the lower
  // right one, and x = 8 is just past the upper left one.
  EXPECT_FALSE(InDragZone(192, 92, 200, 100, 0));
  EXPECT_TRUE(InDragZone(8, 7, 200, 100, 0));
}

}  // namespace
}  // namespace brindle
