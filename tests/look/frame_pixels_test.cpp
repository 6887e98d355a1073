// The pixel arithmetic of the window frame on small pictures.
#include "look/frame_pixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace brindle {
namespace {

// A picture whose pixel (x, y) has red x and green y, so that every copy shows its origin.
TPixels Numbered(int width, int height) {
  TPixels picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      picture.At(x, y) = TRgb{uint8_t(x), uint8_t(y), 7};
  }
  return picture;
}

TEST(TileBackgroundTest, SourceAtLeastAsLargeIsUsedUnchanged) {
  const TPixels source = Numbered(5, 4);
  const TPixels out = TileBackground(source, 3, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(out.At(x, y), source.At(x, y)) << x << "," << y;
  }
}

TEST(TileBackgroundTest, MirrorTileJoinsWithoutSeams) {
  const TPixels source = Numbered(3, 2);
  const TPixels wide = TileBackground(source, 13, 1);
  const int expectedX[] = {0, 1, 2, 2, 1, 0, 0, 1, 2, 2, 1, 0, 0};
  for (int x = 0; x < 13; ++x)
    EXPECT_EQ(wide.At(x, 0).r, expectedX[x]) << x;
  const TPixels tall = TileBackground(source, 2, 9);
  const int expectedY[] = {0, 1, 1, 0, 0, 1, 1, 0, 0};
  for (int y = 0; y < 9; ++y) {
    EXPECT_EQ(tall.At(0, y).g, expectedY[y]) << y;
    EXPECT_EQ(tall.At(1, y).r, 1) << y;
  }
}

TEST(TileBackgroundTest, SourceLargeInOneDirectionOnlyIsStillTiled) {
  // Wider than the window but lower: row 2 is the upside-down copy's first row (source row 1).
  EXPECT_EQ(TileBackground(Numbered(10, 2), 4, 3).At(0, 2).g, 1);
  // Narrower than the window but taller: column 3 is the mirror image's first column.
  EXPECT_EQ(TileBackground(Numbered(3, 10), 4, 3).At(3, 0).r, 2);
}

TEST(TileBackgroundTest, EmptySourceGivesBlack) {
  const TPixels out = TileBackground(TPixels(), 2, 2);
  EXPECT_EQ(out.data.size(), 4u);
  EXPECT_EQ(out.At(1, 1), TRgb{});
}

TEST(TitleBandTest, LighteningFadesDownTheBand) {
  TPixels picture(1, 50, TRgb{0, 100, 255});
  LightenTitleBand(picture, 46, 30);
  // Top row: factor 40/255; the band's last row about 10/255; below the band unchanged.
  EXPECT_EQ(picture.At(0, 0).r, 40);
  EXPECT_EQ(picture.At(0, 0).g, 100 + int(std::round(155 * 40 / 255.0)));
  EXPECT_EQ(picture.At(0, 0).b, 255);
  EXPECT_EQ(picture.At(0, 46).r, int(std::round(10 + 30 - 46 * 30 / 47.0)));
  EXPECT_EQ(picture.At(0, 47), (TRgb{0, 100, 255}));
  EXPECT_GT(picture.At(0, 10).r, picture.At(0, 30).r);
}

TEST(TitleBandTest, LevelAbove255IsTakenModulo255) {
  TPixels big(1, 3, TRgb{0, 0, 0});
  TPixels small(1, 3, TRgb{0, 0, 0});
  LightenTitleBand(big, 2, 300);
  LightenTitleBand(small, 2, 45);
  EXPECT_EQ(big.data, small.data);
  // 255 itself is kept.
  TPixels full(1, 1, TRgb{0, 0, 0});
  LightenTitleBand(full, 0, 255);
  EXPECT_EQ(full.At(0, 0).r, 255);
}

TEST(TitleBandTest, BandTallerThanThePictureStopsAtItsEnd) {
  TPixels picture(2, 3, TRgb{0, 0, 0});
  LightenTitleBand(picture, 46, 30);
  EXPECT_GT(picture.At(1, 2).r, 0);
}

TEST(GammaTest, TableValues) {
  struct Case {
    double gamma;
    int index;
    int expected;
  };
  const Case cases[] = {
      {1.0, 0, 0},     {1.0, 128, 128}, {1.0, 255, 255},
      {2.0, 64, 128},  {0.5, 128, 64},  {9.0, 10, 135},  // limited to 5
      {0.01, 200, 75},                                   // limited to 0.2
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GammaTable(c.gamma)[size_t(c.index)], c.expected)
        << "gamma " << c.gamma << " index " << c.index;
  }
}

TEST(GammaTest, AppliesTheTableToEveryChannel) {
  TPixels picture(1, 1, TRgb{64, 128, 255});
  ApplyGamma(picture, 2.0);
  const auto table = GammaTable(2.0);
  EXPECT_EQ(picture.At(0, 0), (TRgb{table[64], table[128], table[255]}));
}

TEST(ButtonColourTest, EdgeColourIsBlendedWithWhite) {
  EXPECT_EQ(ButtonEdgeColor({0, 255, 100}), (TRgb{105, 255, 164}));
}

TEST(ButtonColourTest, LightenMovesTowardsWhite) {
  EXPECT_EQ(Lighten({0, 100, 255}, 70), (TRgb{179, 209, 255}));
  EXPECT_EQ(Lighten({10, 20, 30}, 0), (TRgb{10, 20, 30}));
  EXPECT_EQ(Lighten({10, 20, 30}, 130), (TRgb{255, 255, 255}));
}

TEST(ButtonColourTest, DarkenLowersOnlyTheLightness) {
  const TRgb base{33, 84, 171};
  const THsl before = RgbToHsl(base);
  const THsl after = RgbToHsl(Darken(base, 40));
  EXPECT_EQ(after.l, int(std::lround(before.l * 0.6)));
  EXPECT_LE(std::abs(after.h - before.h), 2);
  EXPECT_LE(std::abs(after.s - before.s), 2);
  EXPECT_EQ(Darken({255, 255, 255}, 50), (TRgb{128, 128, 128}));
  // The 0..240 scale loses a little: no darkening keeps the colour within one step.
  const TRgb same = Darken(base, 0);
  EXPECT_LE(std::abs(same.r - base.r) + std::abs(same.g - base.g) + std::abs(same.b - base.b), 2);
  EXPECT_EQ(Darken(base, 100), (TRgb{0, 0, 0}));
}

TEST(ButtonColourTest, HslRoundTrip) {
  for (const TRgb c : {TRgb{0, 0, 0}, TRgb{255, 255, 255}, TRgb{255, 0, 0}, TRgb{0, 128, 0},
                       TRgb{134, 68, 224}, TRgb{209, 35, 2}, TRgb{183, 58, 38}}) {
    const TRgb back = HslToRgb(RgbToHsl(c));
    EXPECT_LE(std::abs(back.r - c.r), 3) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_LE(std::abs(back.g - c.g), 3) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_LE(std::abs(back.b - c.b), 3) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  }
  EXPECT_EQ(RgbToHsl({255, 0, 0}).h, 0);
  EXPECT_EQ(RgbToHsl({0, 255, 0}).h, 80);
  EXPECT_EQ(RgbToHsl({0, 0, 255}).s, 240);
  EXPECT_EQ(RgbToHsl({255, 255, 255}).l, 240);
}

TEST(ButtonColourTest, RowLighteningFallsToTheMiddleFromBothEnds) {
  // 18 rows at 90 %: steps of 5 from the top row to the middle row (row 8), then on from
  // the bottom row upward.
  const std::vector<double> rows = ButtonRowLightening(18, 90);
  ASSERT_EQ(rows.size(), 18u);
  EXPECT_DOUBLE_EQ(rows[0], 90);
  EXPECT_DOUBLE_EQ(rows[8], 50);
  EXPECT_DOUBLE_EQ(rows[17], 45);
  EXPECT_DOUBLE_EQ(rows[9], 5);
  for (size_t row = 1; row <= 8; ++row)
    EXPECT_LT(rows[row], rows[row - 1]);
  for (size_t row = 9; row < 17; ++row)
    EXPECT_LT(rows[row], rows[row + 1]);
  EXPECT_TRUE(ButtonRowLightening(0, 70).empty());
  EXPECT_EQ(ButtonRowLightening(1, 70), std::vector<double>{70});
}

}  // namespace
}  // namespace brindle
