#include "ui/text_bridge.h"

#include <QFile>
#include <QStringDecoder>
#include <QTextDocument>
#include <vector>

#include "ui/translate.h"
#include "util/codepage.h"

namespace brindle::ui {

namespace {

constexpr char16_t kRawByteBase = 0xF700;

bool IsRawByteChar(char16_t c) {
  return c >= kRawByteBase + 0x80 && c <= kRawByteBase + 0xFF;
}

// The text of `bytes` when they decode without a replacement and encode back to themselves.
bool DecodeExactly(std::string_view bytes, QString& text) {
  size_t invalid = 0;
  const std::string utf8 = ToUtf8(bytes, &invalid);
  if (invalid != 0)
    return false;
  size_t unmappable = 0;
  if (FromUtf8(utf8, &unmappable) != bytes || unmappable != 0)
    return false;
  // A U+FEFF that begins the bytes is a character of the post, not a byte order mark to skip
  // (as QString::fromUtf8 would).
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                     QStringConverter::Flag::ConvertInitialBom);
  text = decoder(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
  for (const QChar c : text) {
    if (IsRawByteChar(c.unicode()))
      return false;  // would read back as a raw byte
  }
  return true;
}

QString RawByte(unsigned char byte) {
  if (byte < 0x80)
    return QString(QChar(byte));
  return QString(QChar(static_cast<char16_t>(kRawByteBase + byte)));
}

// Decodes the characters starts[first..last) of `bytes`, halving a range that does not
// decode exactly until single characters remain; a single character that does not decode is
// kept byte by byte.
void DecodeRange(std::string_view bytes, const std::vector<size_t>& starts, size_t first,
                 size_t last, QString& out) {
  const size_t from = starts[first];
  const size_t to = last < starts.size() ? starts[last] : bytes.size();
  QString text;
  if (DecodeExactly(bytes.substr(from, to - from), text)) {
    out += text;
    return;
  }
  if (last - first > 1) {
    const size_t middle = first + (last - first) / 2;
    DecodeRange(bytes, starts, first, middle, out);
    DecodeRange(bytes, starts, middle, last, out);
    return;
  }
  // One character that does not decode: its first byte is kept raw, the rest decoded anew.
  out += RawByte(static_cast<unsigned char>(bytes[from]));
  for (size_t i = from + 1; i < to; ++i) {
    QString single;
    if (DecodeExactly(bytes.substr(i, 1), single)) {
      out += single;
    } else {
      out += RawByte(static_cast<unsigned char>(bytes[i]));
    }
  }
}

}  // namespace

QString BytesToText(std::string_view bytes) {
  QString text;
  if (DecodeExactly(bytes, text))
    return text;
  std::vector<size_t> starts;
  TCharStarts charStarts(bytes);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (charStarts.StartsChar(i))
      starts.push_back(i);
  }
  text.clear();
  text.reserve(static_cast<qsizetype>(bytes.size()));
  DecodeRange(bytes, starts, 0, starts.size(), text);
  return text;
}

std::string TextToBytes(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(text.size()));
  qsizetype runStart = 0;
  const auto flushRun = [&](qsizetype end) {
    if (end > runStart)
      bytes += FromUtf8(text.mid(runStart, end - runStart).toStdString());
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (!IsRawByteChar(c))
      continue;
    flushRun(i);
    bytes += static_cast<char>(c - kRawByteBase);
    runStart = i + 1;
  }
  flushRun(text.size());
  return bytes;
}

std::vector<char32_t> CharactersNotKept(const QString& text) {
  QString typed = text;
  typed.removeIf([](QChar c) { return IsRawByteChar(c.unicode()); });
  return brindle::CharactersNotKept(typed.toStdString());
}

QString EditorTextOf(std::string_view postBytes) {
  QString text = BytesToText(postBytes);
  qsizetype out = 0;
  for (qsizetype in = 0; in < text.size(); ++in) {
    QChar c = text[in];
    if (c == u'\r') {
      if (in + 1 < text.size() && text[in + 1] == u'\n')
        ++in;
      c = u'\n';
    }
    text[out++] = c;
  }
  text.truncate(out);
  return text;
}

QString EditorTextOf(const QTextDocument& document) {
  QString text = document.toRawText();
  text.replace(QChar::ParagraphSeparator, u'\n');
  return text;
}

QString Tr(const char* text) {
  return TranslateText(QString::fromUtf8(text));
}

QString PathToText(const std::string& path) {
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string TextToPath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

}  // namespace brindle::ui
