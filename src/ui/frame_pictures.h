// The pictures the skinned window frame starts from: the default background (650 × 120) and
// the small logo (32 × 32), both embedded in the program, and their conversion to and from
// the plain pictures of look/frame_pixels.h.
#pragma once

#include <QImage>

#include "look/frame_pixels.h"

namespace brindle::ui {

QImage DefaultBackground();
QImage SmallLogo();

// 24-bit pixels of `image` (alpha dropped), and an RGB888 image of `pixels`.
TPixels PixelsOf(const QImage& image);
QImage ImageOf(const TPixels& pixels);

}  // namespace brindle::ui
