/*
 * Loads the embedded frame pictures and converts between QImage and a plain grid of RGB pixels.
 */
#include "ui/frame_pictures.h"

// The resource of a static library is registered by its initialiser, which must be named
// from the global namespace.
static void InitFramePictures() {
  Q_INIT_RESOURCE(frame_pictures);
}

namespace brindle::ui {
namespace {

QImage Embedded(const char* path) {
  // Runs before each load because the path cannot be found until the resource is registered;
  // repeated calls do no harm.
  InitFramePictures();
  return QImage(QString::fromLatin1(path));
}

}  // namespace

QImage DefaultBackground() {
  return Embedded(":/frame/background.png");
}

QImage SmallLogo() {
  return Embedded(":/frame/logo.png");
}

TPixels PixelsOf(const QImage& image) {
  // Fixes the layout at three bytes per pixel, red first, whatever the source format.
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  TPixels pixels(rgb.width(), rgb.height());
  for (int y = 0; y < rgb.height(); ++y) {
    const uchar* line = rgb.constScanLine(y);
    for (int x = 0; x < rgb.width(); ++x)
      pixels.At(x, y) = TRgb{line[3 * x], line[3 * x + 1], line[3 * x + 2]};
  }
  return pixels;
}

QImage ImageOf(const TPixels& pixels) {
  QImage image(pixels.width, pixels.height, QImage::Format_RGB888);
  for (int y = 0; y < pixels.height; ++y) {
    // Rows are fetched one by one because QImage pads them to 4 bytes: 5 pixels take 15 bytes but
    // fill 16.
    uchar* line = image.scanLine(y);
    for (int x = 0; x < pixels.width; ++x) {
      const TRgb& p = pixels.At(x, y);
      line[3 * x] = p.r;
      line[3 * x + 1] = p.g;
      line[3 * x + 2] = p.b;
    }
  }
  return image;
}

}  // namespace brindle::ui
