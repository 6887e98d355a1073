/*
 * Does the frame's colour work on plain pixels: pictures are tiled, lightened or gamma-corrected,
 * and single colours are blended, darkened or lightened. Fractional results pass through Channel,
 * which rounds and clamps to a byte. Darken goes through RgbToHsl and HslToRgb, whose integer
 * divisions round to nearest by adding half the divisor first; the coarser 0..240 scale means a
 * round trip can shift a channel slightly.
 */
#include "look/frame_pixels.h"

#include <algorithm>
#include <cmath>

namespace brindle {
namespace {

constexpr int kHslMax = 240;
constexpr int kRgbMax = 255;
// Greys have no hue; HslToRgb ignores this filler because their saturation is 0.
constexpr int kUndefinedHue = kHslMax * 2 / 3;

uint8_t Channel(double v) {
  return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// Yields one channel from its position on the hue circle: it climbs from n1 to n2 over hues 0 to
// 40, stays there up to 120, falls back by 160 and rests at n1. HslToRgb passes hues shifted by a
// third of the circle, hence the wrap at both ends.
int HueToRgb(int n1, int n2, int hue) {
  if (hue < 0)
    hue += kHslMax;
  if (hue > kHslMax)
    hue -= kHslMax;
  if (hue < kHslMax / 6)
    return n1 + (((n2 - n1) * hue + kHslMax / 12) / (kHslMax / 6));
  if (hue < kHslMax / 2)
    return n2;
  if (hue < kHslMax * 2 / 3)
    return n1 + (((n2 - n1) * (kHslMax * 2 / 3 - hue) + kHslMax / 12) / (kHslMax / 6));
  return n1;
}

}  // namespace

TPixels TileBackground(const TPixels& source, int width, int height) {
  TPixels out(width, height);
  if (source.width <= 0 || source.height <= 0)
    return out;
  const bool large = source.width >= width && source.height >= height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int sx = x;
      int sy = y;
      if (!large) {
        // The tile is twice the source in each direction: a source 3 wide is read at columns 0, 1,
        // 2, 2, 1, 0 and then again.
        sx = x % (2 * source.width);
        sy = y % (2 * source.height);
        if (sx >= source.width)
          sx = 2 * source.width - 1 - sx;  // the left-right mirror image
        if (sy >= source.height)
          sy = 2 * source.height - 1 - sy;  // the upside-down copy
      }
      out.At(x, y) = source.At(std::min(sx, source.width - 1), std::min(sy, source.height - 1));
    }
  }
  return out;
}

void LightenTitleBand(TPixels& picture, int titleBottom, int level) {
  const double l = level >= 256 ? level % 255 : level;
  const double n = titleBottom + 1;
  for (int k = 0; k <= titleBottom && k < picture.height; ++k) {
    // Level 100 with titleBottom 49 gives 110/255 on row 0 and 12/255 on row 49.
    const double factor = (10 + l - k * l / n) / 255.0;
    for (int x = 0; x < picture.width; ++x) {
      TRgb& p = picture.At(x, k);
      for (uint8_t* v : {&p.r, &p.g, &p.b})
        *v = Channel(*v + std::round((255 - *v) * factor));
    }
  }
}

std::array<uint8_t, 256> GammaTable(double gamma) {
  gamma = std::clamp(gamma, 0.2, 5.0);
  std::array<uint8_t, 256> table{};
  // The half steps sample each value at its middle, so a gamma of 1 maps every i to itself.
  for (int i = 0; i < 256; ++i)
    table[size_t(i)] = Channel(std::pow((i + 0.5) / 256.0, 1.0 / gamma) * 256.0 - 0.5);
  return table;
}

void ApplyGamma(TPixels& picture, double gamma) {
  const std::array<uint8_t, 256> table = GammaTable(gamma);
  for (TRgb& p : picture.data) {
    p.r = table[p.r];
    p.g = table[p.g];
    p.b = table[p.b];
  }
}

TRgb ButtonEdgeColor(TRgb c) {
  const auto blend = [](uint8_t v) { return Channel(v * 150.0 / 255.0 + 255.0 * 105.0 / 255.0); };
  return {blend(c.r), blend(c.g), blend(c.b)};
}

TRgb Darken(TRgb c, int percent) {
  THsl hsl = RgbToHsl(c);
  hsl.l = static_cast<int>(std::lround(hsl.l * (1.0 - percent / 100.0)));
  return HslToRgb(hsl);
}

TRgb Lighten(TRgb c, double percent) {
  const auto up = [percent](uint8_t v) { return Channel(v + (255 - v) * percent / 100.0); };
  return {up(c.r), up(c.g), up(c.b)};
}

std::vector<double> ButtonRowLightening(int height, int percent) {
  std::vector<double> rows(size_t(std::max(height, 0)));
  if (height <= 0)
    return rows;
  const double step = double(percent) / height;
  const int middle = (height - 1) / 2;
  // Shared by both loops, so the fall carries on from the bottom row: height 4 at 40 per cent
  // gives 40, 30, 10, 20 from the top.
  int stepsTaken = 0;
  for (int row = 0; row <= middle; ++row)
    rows[size_t(row)] = percent - step * stepsTaken++;
  for (int row = height - 1; row > middle; --row)
    rows[size_t(row)] = percent - step * stepsTaken++;
  return rows;
}

THsl RgbToHsl(TRgb c) {
  const int r = c.r, g = c.g, b = c.b;
  const int cMax = std::max({r, g, b});
  const int cMin = std::min({r, g, b});
  THsl hsl;
  hsl.l = ((cMax + cMin) * kHslMax + kRgbMax) / (2 * kRgbMax);
  // Returning here keeps delta and both saturation divisors below from being zero.
  if (cMax == cMin) {
    hsl.h = kUndefinedHue;
    return hsl;
  }
  const int delta = cMax - cMin;
  if (hsl.l <= kHslMax / 2)
    hsl.s = (delta * kHslMax + (cMax + cMin) / 2) / (cMax + cMin);
  else
    hsl.s = (delta * kHslMax + (2 * kRgbMax - cMax - cMin) / 2) / (2 * kRgbMax - cMax - cMin);
  const int rDelta = ((cMax - r) * (kHslMax / 6) + delta / 2) / delta;
  const int gDelta = ((cMax - g) * (kHslMax / 6) + delta / 2) / delta;
  const int bDelta = ((cMax - b) * (kHslMax / 6) + delta / 2) / delta;
  if (r == cMax)
    hsl.h = bDelta - gDelta;
  else if (g == cMax)
    hsl.h = kHslMax / 3 + rDelta - bDelta;
  else
    hsl.h = 2 * kHslMax / 3 + gDelta - rDelta;
  // Happens when red is largest and blue exceeds green: (255, 0, 128) gives 20 - 40 = -20, wrapped
  // to 220.
  if (hsl.h < 0)
    hsl.h += kHslMax;
  if (hsl.h > kHslMax)
    hsl.h -= kHslMax;
  return hsl;
}

TRgb HslToRgb(THsl hsl) {
  if (hsl.s == 0) {
    const uint8_t v = Channel(hsl.l * kRgbMax / double(kHslMax));
    return {v, v, v};
  }
  // magic2 is the highest channel and magic1 the lowest, mirrored around the lightness: pure
  // green, with hue 80, saturation 240 and lightness 120, gives 240 and 0.
  const int magic2 = hsl.l <= kHslMax / 2 ? (hsl.l * (kHslMax + hsl.s) + kHslMax / 2) / kHslMax
                                          : hsl.l + hsl.s - (hsl.l * hsl.s + kHslMax / 2) / kHslMax;
  const int magic1 = 2 * hsl.l - magic2;
  const auto channel = [&](int hue) {
    return Channel((HueToRgb(magic1, magic2, hue) * kRgbMax + kHslMax / 2) / kHslMax);
  };
  return {channel(hsl.h + kHslMax / 3), channel(hsl.h), channel(hsl.h - kHslMax / 3)};
}

}  // namespace brindle
