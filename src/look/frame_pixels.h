// The pixel arithmetic of the skinned window frame, over plain 24-bit pictures: the mirror
// tiling of the background, the title band's lightening, the gamma table, the colours of the
// caption buttons and the lightening of their rows. No toolkit types, so that every rule is
// testable on small pictures.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace brindle {

struct TRgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  bool operator==(const TRgb&) const = default;
};

// A picture, row after row from the top left.
struct TPixels {
  int width = 0;
  int height = 0;
  std::vector<TRgb> data;

  TPixels() = default;
  TPixels(int w, int h, TRgb fill = {}) : width(w), height(h), data(size_t(w) * size_t(h), fill) {}
  TRgb& At(int x, int y) { return data[size_t(y) * size_t(width) + size_t(x)]; }
  const TRgb& At(int x, int y) const { return data[size_t(y) * size_t(width) + size_t(x)]; }
};

// A picture of width × height covered from its top left by `source`: the source itself
// (its top left part) when it is at least that large in both directions; otherwise copies
// of a tile twice the source's size (the source, its left-right mirror image to its right,
// and below both the upside-down copy of that row), so that the repeats join without seams.
// An empty source gives a black picture.
TPixels TileBackground(const TPixels& source, int width, int height);

// Lightens rows 0..titleBottom of `picture` (those that exist): with L = `level` (taken
// modulo 255 when 256 or more) and n = titleBottom + 1, row k gets the factor
// (10 + L − k·L / n) / 255 and every channel v becomes v + round((255 − v) × factor).
void LightenTitleBand(TPixels& picture, int titleBottom, int level);

// T[i] = round(((i + 0.5) / 256)^(1/γ) × 256 − 0.5) with γ limited to 0.2..5.
std::array<uint8_t, 256> GammaTable(double gamma);
void ApplyGamma(TPixels& picture, double gamma);

// The colour c blended with white: each channel round(c × 150/255 + 255 × 105/255).
TRgb ButtonEdgeColor(TRgb c);
// The colour with its lightness (hue, saturation, lightness on a 0..240 scale) lowered by
// `percent` per cent.
TRgb Darken(TRgb c, int percent);
// Each channel moved `percent` per cent of the way towards white (at most to white).
TRgb Lighten(TRgb c, double percent);

// The lightening percentage of each row of a caption button `height` rows high at a state of
// `percent`: it starts at `percent` on the top row and falls by equal steps (percent ÷ height)
// down to the middle row, then continues falling from the bottom row upward to the middle.
std::vector<double> ButtonRowLightening(int height, int percent);

// Hue, saturation and lightness on the 0..240 scale, and back.
struct THsl {
  int h = 0;
  int s = 0;
  int l = 0;
};
THsl RgbToHsl(TRgb c);
TRgb HslToRgb(THsl hsl);

}  // namespace brindle
