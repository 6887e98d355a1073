// The bridge between the core's code-page bytes and the windows' QString.
//
// BytesToText and TextToBytes are exact inverses for every byte string: bytes that are not
// valid in the code page are carried as the private-use characters U+F780..U+F7FF (U+F700 +
// the byte) and written back as the same byte, so a text shown and saved unchanged keeps its
// bytes. GB18030 holds every other character typed; in another code page a character it
// cannot hold becomes "?" (CharactersNotKept names them first).
#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "posttext/editor_text.h"

class QTextDocument;

namespace brindle::ui {

QString BytesToText(std::string_view bytes);
std::string TextToBytes(const QString& text);

// The characters of `text` that TextToBytes turns into "?" (see CharactersNotKept in
// util/codepage.h); the carried bytes are not among them.
std::vector<char32_t> CharactersNotKept(const QString& text);

// The post's bytes as a post editor holds them: BytesToText, with every line break (CR LF,
// a lone CR, a lone LF) turned into one "\n". Each character is one editor position: a GBK
// character is one, a byte the code page does not define is one, a line break is one.
QString EditorTextOf(std::string_view postBytes);
// A document's characters, one per position, block ends as "\n" and pictures as U+FFFC.
QString EditorTextOf(const QTextDocument& document);
// The text as the core's post decisions read it (valid while `text` is unchanged).
inline TEditorText EditorView(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}
// Editor characters back to a QString.
inline QString FromEditorText(TEditorText text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

// A fixed text of the windows (UTF-8 source literal), passed through TranslateText.
QString Tr(const char* text);

// A file system path (bytes) as Qt opens it, and back.
QString PathToText(const std::string& path);
std::string TextToPath(const QString& path);

}  // namespace brindle::ui
