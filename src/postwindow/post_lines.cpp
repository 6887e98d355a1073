#include "postwindow/post_lines.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "posttext/display_pieces.h"
#include "ui/text_bridge.h"

namespace brindle::postwindow {
namespace {

// Appends `line` (without its end) cut into pieces.
void AppendPieces(TEditorLines& lines, QStringView line) {
  while (true) {
    const TEditorText rest(reinterpret_cast<const char16_t*>(line.utf16()),
                           static_cast<size_t>(line.size()));
    const auto first = static_cast<qsizetype>(FirstPieceLength(rest));
    lines.Text += line.first(first);
    if (first == line.size())
      return;
    lines.Text += u'\n';
    lines.Breaks.push_back(TBreak::Piece);
    line = line.sliced(first);
  }
}

QStringView LineEndText(TLineEnd end) {
  switch (end) {
    case TLineEnd::Lf:
      return u"\n";
    case TLineEnd::Cr:
      return u"\r";
    case TLineEnd::CrLf:
      break;
  }
  return u"\r\n";
}

// The end of the part of `bytes` decoded from `from`: after the first line end at least
// `partBytes` on, else the end. CR and LF are single bytes in every code page the posts
// are written in, so a part ends between characters and its lines are the post's.
size_t DecodedPartEnd(std::string_view bytes, size_t from, size_t partBytes) {
  if (bytes.size() - from <= partBytes)
    return bytes.size();
  const size_t lf = bytes.find('\n', from + partBytes);
  // Without an LF after it, a CR is a line end of its own.
  const size_t end = lf != std::string_view::npos ? lf : bytes.find('\r', from + partBytes);
  return end == std::string_view::npos ? bytes.size() : end + 1;
}

// Appends `text` as editor lines: a text that ends with a line end ends with a break.
void AppendLines(TEditorLines& lines, QStringView text) {
  qsizetype start = 0;
  while (start <= text.size()) {
    qsizetype end = start;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
      ++end;
    AppendPieces(lines, text.sliced(start, end - start));
    if (end == text.size())
      break;
    TBreak kind = text[end] == u'\n' ? TBreak::Lf : TBreak::Cr;
    if (kind == TBreak::Cr && end + 1 < text.size() && text[end + 1] == u'\n')
      kind = TBreak::CrLf;
    lines.Text += u'\n';
    const bool common = static_cast<int>(kind) == static_cast<int>(lines.NewLineEnd);
    lines.Breaks.push_back(common ? TBreak::New : kind);
    start = end + (kind == TBreak::CrLf ? 2 : 1);
  }
}

// The property of a block separator's character format that records its break.
constexpr int kBreakProperty = QTextFormat::UserProperty + 1;

}  // namespace

TEditorLines EditorLinesOf(std::string_view postBytes, size_t partBytes) {
  TEditorLines lines;
  lines.NewLineEnd = CommonLineEnd(postBytes);
  // A character is at least one byte, a CR LF one character; each piece adds one.
  lines.Text.reserve(static_cast<qsizetype>(postBytes.size() + postBytes.size() / kPieceLength) +
                     1);
  size_t from = 0;
  do {
    const size_t to = DecodedPartEnd(postBytes, from, partBytes);
    AppendLines(lines, ui::BytesToText(postBytes.substr(from, to - from)));
    from = to;
  } while (from < postBytes.size());
  // A text of wide characters (two bytes each) holds less than was reserved.
  if (lines.Text.capacity() - lines.Text.size() > lines.Text.size() / 4)
    lines.Text.squeeze();
  return lines;
}

TBreak BreakBefore(const QTextBlock& block) {
  // A block's character format is that of the separator before it.
  const QVariant kept = block.charFormat().property(kBreakProperty);
  return kept.isValid() ? static_cast<TBreak>(kept.toInt()) : TBreak::New;
}

void SetBreakBefore(QTextCursor& cursor, const QTextBlock& block, TBreak kind) {
  QTextCharFormat format;
  format.setProperty(kBreakProperty, static_cast<int>(kind));
  cursor.setPosition(block.position() - 1);
  cursor.setPosition(block.position(), QTextCursor::KeepAnchor);
  cursor.mergeCharFormat(format);
}

void InsertLines(QTextCursor& cursor, const QString& text) {
  // The typing format without a recorded break (the cursor may take it from a separator).
  QTextCharFormat typing = cursor.charFormat();
  typing.clearProperty(kBreakProperty);
  cursor.beginEditBlock();
  const QStringList lines = text.split(u'\n');
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i > 0)
      cursor.insertBlock(cursor.blockFormat(), typing);
    if (!lines[i].isEmpty())
      cursor.insertText(lines[i], typing);
  }
  cursor.endEditBlock();
}

void ForEachPostPart(const QTextDocument& document, TLineEnd newLineEnd,
                     const std::function<void(const QString& part)>& part) {
  const QString newEnd = LineEndText(newLineEnd).toString();
  bool ended = true;  // nothing, or a line end, was the last part that was not empty
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    if (block != document.begin()) {
      const TBreak kind = BreakBefore(block);
      if (kind != TBreak::Piece) {
        part(kind == TBreak::New ? newEnd : LineEndText(static_cast<TLineEnd>(kind)).toString());
        ended = true;
      }
    }
    QString line = block.text();
    line.remove(QChar::ObjectReplacementCharacter);
    if (!line.isEmpty()) {
      part(line);
      ended = false;
    }
  }
  if (!ended)
    part(newEnd);
}

QString PostTextOf(const QTextDocument& document, TLineEnd newLineEnd) {
  QString text;
  text.reserve(document.characterCount() + document.blockCount());
  ForEachPostPart(document, newLineEnd, [&text](const QString& part) { text += part; });
  return text;
}

std::string PostBytesOf(const QTextDocument& document, TLineEnd newLineEnd) {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(document.characterCount() + document.blockCount()));
  ForEachPostPart(document, newLineEnd,
                  [&bytes](const QString& part) { bytes += ui::TextToBytes(part); });
  return bytes;
}

std::vector<char32_t> CharactersNotKeptIn(const QTextDocument& document) {
  std::vector<char32_t> characters;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    const QString line = block.text();
    if (std::ranges::all_of(line, [](QChar c) { return c.unicode() < 0x80; }))
      continue;
    for (const char32_t c : ui::CharactersNotKept(line)) {
      if (std::ranges::find(characters, c) == characters.end())
        characters.push_back(c);
    }
  }
  return characters;
}

}  // namespace brindle::postwindow
