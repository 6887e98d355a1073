/*
 * Turns an attachment's path into an image that can stand in a post. The size read from a picture
 * file, without decoding it, picks the outcome: a file icon, an icon with the dimensions under it,
 * or the picture decoded at its fitted size. For a document, the last outcome first registers a
 * plain frame under a new resource name; a pool thread then decodes, and a call queued to the UI
 * thread replaces the image under that same name. The variant without a document decodes on the
 * caller's thread.
 */
#include "postwindow/picture_loader.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QTextDocument>
#include <QThreadPool>
#include <QUrl>
#include <atomic>

#include "posttext/attachments.h"
#include "ui/text_bridge.h"

namespace brindle::postwindow {
namespace {

constexpr int kIconSize = 32;

QImage FileIcon(const QString& file) {
  QPixmap pixmap = QFileIconProvider().icon(QFileInfo(file)).pixmap(kIconSize, kIconSize);
  if (pixmap.isNull()) {
    pixmap = QApplication::style()
                 ->standardIcon(QFileInfo(file).isDir() ? QStyle::SP_DirIcon : QStyle::SP_FileIcon)
                 .pixmap(kIconSize, kIconSize);
  }
  return pixmap.toImage();
}

// The file's icon with "width × height" under it: a picture too large to show.
QImage IconWithSize(const QString& file, const QSize& size) {
  const QImage icon = FileIcon(file);
  const QString text = QStringLiteral("%1 \u00D7 %2").arg(size.width()).arg(size.height());
  const QFontMetrics metrics(QApplication::font());
  // Wide enough for the icon and for the text with four spare pixels: a 32-pixel icon over a
  // 70-pixel text gives a width of 74, with the icon drawn from x = 21.
  QImage image(std::max(icon.width(), metrics.horizontalAdvance(text) + 4),
               icon.height() + metrics.height() + 2, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.drawImage((image.width() - icon.width()) / 2, 0, icon);
  painter.setPen(Qt::darkGray);
  painter.drawText(QRect(0, icon.height() + 2, image.width(), metrics.height()), Qt::AlignCenter,
                   text);
  return image;
}

QSize Fitted(const QSize& size) {
  const auto [width, height] = FittedPictureSize(size.width(), size.height());
  return {width, height};
}

bool TooLarge(const QSize& size) {
  // One factor is widened first so that the product is computed in 64 bits: 50000 × 50000 is
  // 2,500,000,000, past a 32-bit int. A picture of exactly the limit, such as 8000 × 5000, is
  // still decoded.
  return qint64{size.width()} * size.height() > kMaxPicturePixels;
}

// Decodes the picture at `file` at `fitted` size; the file's icon when it does not decode.
QImage DecodeFitted(const QString& file, const QSize& fitted) {
  QImageReader reader(file);
  reader.setScaledSize(fitted);
  QImage image = reader.read();  // a GIF gives its first frame
  return image.isNull() ? FileIcon(file) : image;
}

// A name no earlier picture of any document had.
QUrl NewPictureName() {
  static std::atomic<quint64> next{0};
  return QUrl(QStringLiteral("brindle-picture:%1").arg(++next));
}

QTextImageFormat ImageFormat(QTextDocument& document, const QImage& image) {
  const QUrl name = NewPictureName();
  document.addResource(QTextDocument::ImageResource, name, image);
  QTextImageFormat format;
  format.setName(name.toString());
  format.setWidth(image.width());
  format.setHeight(image.height());
  return format;
}

}  // namespace

QTextImageFormat AttachmentPictureFormat(QTextDocument& document, const std::string& path) {
  const QString file = ui::PathToText(path);
  const QSize size = IsPictureFile(path) ? QImageReader(file).size() : QSize();
  // Covers both a file that is no picture and a picture file whose size cannot be read.
  if (!size.isValid())
    return ImageFormat(document, FileIcon(file));
  if (TooLarge(size))
    return ImageFormat(document, IconWithSize(file, size));
  // Its place now, a light frame of the picture's size; the picture once it is decoded.
  const QSize fitted = Fitted(size);
  QImage place(fitted, QImage::Format_ARGB32_Premultiplied);
  place.fill(QColor(240, 240, 240));
  const QTextImageFormat format = ImageFormat(document, place);
  const QUrl name(format.name());
  // The task captures this guarded pointer, not the reference, because the document may be deleted
  // before the decoding ends. It is tested and used only in the queued call.
  QPointer<QTextDocument> target(&document);
  QThreadPool::globalInstance()->start([file, fitted, name, target] {
    const QImage picture = DecodeFitted(file, fitted);
    QMetaObject::invokeMethod(
        qApp,
        [picture, name, target] {
          if (target.isNull())
            return;  // the post was closed meanwhile
          target->addResource(QTextDocument::ImageResource, name, picture);
          // Replacing a resource does not redraw the text that uses it. The format keeps the
          // frame's width and height, so the text around the picture stays in place.
          target->markContentsDirty(0, target->characterCount());
        },
        Qt::QueuedConnection);
  });
  return format;
}

QImage AttachmentImage(const std::string& path) {
  const QString file = ui::PathToText(path);
  // A missing file gives a null image here, while AttachmentPictureFormat would give it an icon.
  if (!QFileInfo::exists(file))
    return {};
  const QSize size = IsPictureFile(path) ? QImageReader(file).size() : QSize();
  if (!size.isValid())
    return FileIcon(file);
  if (TooLarge(size))
    return IconWithSize(file, size);
  return DecodeFitted(file, Fitted(size));
}

}  // namespace brindle::postwindow
