#include "app/skin_buttons.h"

#include <QBitmap>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QToolButton>

#include "ui/text_bridge.h"

// The resource of a static library is registered by its initialiser, which must be named
// from the global namespace.
static void InitSkinPictures() {
  Q_INIT_RESOURCE(skin_pictures);
}

namespace brindle::app {

namespace {

QPixmap Transparent(const QImage& image) {
  QPixmap picture = QPixmap::fromImage(image);
  if (image.isNull())
    return picture;
  const QColor key = image.pixelColor(0, image.height() - 1);
  picture.setMask(picture.createMaskFromColor(key, Qt::MaskInColor));
  return picture;
}

}  // namespace

void SetSkinPicture(QToolButton& button, const std::string& file, const char* name) {
  button.setText(QString());
  button.setToolButtonStyle(Qt::ToolButtonIconOnly);
  QImage image;
  if (!image.load(ui::PathToText(file)) || image.width() < 2) {
    InitSkinPictures();
    if (!image.load(QStringLiteral(":/skin/") + QString::fromLatin1(name)) || image.width() < 2)
      return;
  }
  const int half = image.width() / 2;
  QIcon icon;
  icon.addPixmap(Transparent(image.copy(0, 0, half, image.height())), QIcon::Normal);
  icon.addPixmap(Transparent(image.copy(half, 0, half, image.height())), QIcon::Disabled);
  button.setIcon(icon);
  button.setIconSize(QSize(half, image.height()));
}

}  // namespace brindle::app
