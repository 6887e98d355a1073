// The pictures in front of a post's attachment markers, decoded off the UI thread: a post
// with large pictures opens at once, and each picture appears when it is ready.
#pragma once

#include <QTextImageFormat>
#include <string>

class QImage;
class QTextDocument;

namespace brindle::postwindow {

// Pictures with more pixels than this are not decoded: their icon shows, with their size.
inline constexpr qint64 kMaxPicturePixels = 40'000'000;

// The picture character to insert in `document` in front of the attachment at `path`: a
// picture file's place of its fitted size at once, whose picture the thread pool decodes
// (scaled while decoding) and hands to the document; the file's icon for any other file, a
// picture that does not decode or one past kMaxPicturePixels (then with its size).
QTextImageFormat AttachmentPictureFormat(QTextDocument& document, const std::string& path);

// The same picture, decoded now (a file just dropped into the post).
QImage AttachmentImage(const std::string& path);

}  // namespace brindle::postwindow
