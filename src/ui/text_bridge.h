// The bridge between the core's code-page bytes and the windows' QString.
//
// BytesToText and TextToBytes are exact inverses for every byte string: bytes that are not
// valid in the code page are carried as the private-use characters U+F780..U+F7FF (U+F700 +
// the byte) and written back as the same byte, so a text shown and saved unchanged keeps its
// bytes. Characters that the code page cannot hold (typed by the user) become "?".
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace brindle::ui {

QString BytesToText(std::string_view bytes);
std::string TextToBytes(const QString& text);

// A fixed text of the windows (UTF-8 source literal), passed through TranslateText.
QString Tr(const char* text);

// A file system path (bytes) as Qt opens it, and back.
QString PathToText(const std::string& path);
std::string TextToPath(const QString& path);

}  // namespace brindle::ui
