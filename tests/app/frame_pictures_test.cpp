// The frame's embedded pictures and their conversion to plain pictures.
#include <QTest>

#include "ui/frame_pictures.h"

using brindle::TPixels;
using brindle::TRgb;

class TFramePicturesTest : public QObject {
  Q_OBJECT

 private slots:
  void embeddedPicturesHaveTheirSizes() {
    const QImage background = brindle::ui::DefaultBackground();
    QCOMPARE(background.size(), QSize(650, 120));
    QCOMPARE(brindle::ui::SmallLogo().size(), QSize(32, 32));
    QVERIFY(brindle::ui::SmallLogo().hasAlphaChannel());
    // The window colour is the background's pixel at (width - 33, 12): a blue.
    const TRgb key = brindle::ui::PixelsOf(background).At(650 - 33, 12);
    QVERIFY(key.b > key.r && key.b > key.g);
  }

  void conversionKeepsEveryPixel() {
    TPixels small(4, 3);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 4; ++x)
        small.At(x, y) = TRgb{uint8_t(x * 60), uint8_t(y * 100), uint8_t(x + y)};
    }
    const QImage image = brindle::ui::ImageOf(small);
    QCOMPARE(image.pixel(3, 2), qRgb(180, 200, 5));
    QVERIFY(brindle::ui::PixelsOf(image).data == small.data);
  }
};

QTEST_MAIN(TFramePicturesTest)
#include "frame_pictures_test.moc"
