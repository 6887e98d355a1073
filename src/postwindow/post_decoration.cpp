#include "postwindow/post_decoration.h"

#include <QImage>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include "posttext/attachments.h"
#include "postwindow/picture_loader.h"
#include "ui/text_bridge.h"
#include "util/files.h"

namespace brindle::postwindow {

namespace {

QColor ColourOf(TPostColour colour) {
  switch (colour) {
    case TPostColour::Keyword:
      return {0, 0, 255};
    case TPostColour::SearchWord:
      return {128, 0, 0};
    case TPostColour::Answer:
      return {255, 0, 0};
    case TPostColour::Attachment:
      return {192, 192, 192};
    case TPostColour::Unchanged:
      break;
  }
  return {};
}

std::vector<std::u16string> EditorSearchWords(const QString& searchText) {
  std::vector<std::u16string> words;
  for (const std::string& word : SearchWordsOf(ui::TextToBytes(searchText)))
    words.push_back(ui::BytesToText(word).toStdU16String());
  return words;
}

// The existing file a marker names, or "".
std::string ExistingAttachmentOf(const std::string& attachFolder, const QString& markerText) {
  // The name as the post's code page spells it, then as the file system's names are written.
  for (const std::string& marker : {ui::TextToBytes(markerText), ui::TextToPath(markerText)}) {
    const std::string name = AttachmentFileName(marker);
    if (const std::string found = FindAttachmentFile(attachFolder, name); !found.empty())
      return found;
  }
  return {};
}

}  // namespace

void ApplyDecorationRuns(QTextCursor cursor, const std::vector<TDecorationRun>& runs) {
  for (const TDecorationRun& run : runs) {
    QTextCharFormat format;
    if (run.Colour != TPostColour::Unchanged)
      format.setForeground(ColourOf(run.Colour));
    if (run.Underline != TUnderline::Unchanged)
      format.setFontUnderline(run.Underline == TUnderline::On);
    cursor.setPosition(run.Range.Start);
    cursor.setPosition(run.Range.Start + run.Range.Length, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(format);
  }
}

void DecoratePost(QTextDocument& document, const TDecorationSettings& settings) {
  const QString text = ui::EditorTextOf(document);
  TDecorationRequest request;
  request.HighlightKeywords = settings.HighlightKeywords;
  request.SearchWords = EditorSearchWords(settings.SearchText);
  const std::vector<TDecorationRun> runs = DecorationRuns(ui::EditorView(text), request);
  const std::vector<TTextRange> markers = AttachmentMarkerRanges(ui::EditorView(text));

  const bool undo = document.isUndoRedoEnabled();
  document.setUndoRedoEnabled(false);
  QTextCursor cursor(&document);
  cursor.beginEditBlock();
  ApplyDecorationRuns(cursor, runs);
  // Last marker first, so that each picture leaves the earlier positions where they were.
  for (auto marker = markers.rbegin(); marker != markers.rend(); ++marker) {
    const std::string file =
        ExistingAttachmentOf(settings.AttachFolder, text.mid(marker->Start, marker->Length));
    if (file.empty())
      continue;
    cursor.setPosition(marker->Start);
    cursor.insertImage(AttachmentPictureFormat(document, file));
    cursor.clearSelection();
  }
  cursor.endEditBlock();
  document.setUndoRedoEnabled(undo);
  document.setModified(false);
}

std::string AttachmentPathOf(const std::string& attachFolder, const QString& markerText) {
  if (const std::string found = ExistingAttachmentOf(attachFolder, markerText); !found.empty())
    return found;
  const std::string name = AttachmentFileName(ui::TextToBytes(markerText));
  return name.empty() ? std::string() : attachFolder + name;
}

void InsertGraphic(QTextCursor& cursor, const QImage& image) {
  cursor.insertImage(image);
  cursor.clearSelection();
}

QString PostTextOf(const QTextDocument& document) {
  QString text = ui::EditorTextOf(document);
  text.remove(QChar::ObjectReplacementCharacter);
  if (!text.isEmpty() && !text.endsWith(u'\n'))
    text += u'\n';
  text.replace(u'\n', QStringLiteral("\r\n"));
  return text;
}

std::string PostBytesOf(const QTextDocument& document) {
  return ui::TextToBytes(PostTextOf(document));
}

}  // namespace brindle::postwindow
