#include "app/skin_buttons.h"

#include <QBitmap>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QToolButton>

#include "ui/text_bridge.h"
#include "util/program_folder.h"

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

QImage LoadBuiltIn(const char* name) {
  InitSkinPictures();
  return QImage(QStringLiteral(":/skin/") + QString::fromLatin1(name));
}

// The icon of a two-picture bitmap, or a null icon when `image` cannot hold two.
QIcon IconOf(const QImage& image) {
  if (image.width() < 2)
    return {};
  const int half = image.width() / 2;
  QIcon icon;
  icon.addPixmap(Transparent(image.copy(0, 0, half, image.height())), QIcon::Normal);
  icon.addPixmap(Transparent(image.copy(half, 0, half, image.height())), QIcon::Disabled);
  return icon;
}

}  // namespace

void SetSkinPicture(QToolButton& button, const std::string& file, const char* name) {
  button.setText(QString());
  button.setToolButtonStyle(Qt::ToolButtonIconOnly);
  QImage image(ui::PathToText(file));
  if (image.width() < 2)
    image = LoadBuiltIn(name);
  if (image.width() < 2)
    return;
  button.setIcon(IconOf(image));
  button.setIconSize(QSize(image.width() / 2, image.height()));
}

void LoadSkinPicture(QToolButton& button, const char* name) {
  SetSkinPicture(button, DataFilePath(std::string("skin/") + name), name);
}

QIcon BuiltInPicture(const char* name) {
  return IconOf(LoadBuiltIn(name));
}

}  // namespace brindle::app
