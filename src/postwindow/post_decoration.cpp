/*
 * Works out a post's colours, underlines and attachment markers from its text, then applies them
 * to a document that holds the text. Positions count the text without pictures, so the character
 * runs are applied before a picture shifts anything, and pictures go in from the last marker back.
 * DecoratePost treats the whole text inside one unrecorded edit. DecoratePart treats a slice, so
 * that one computed decoration can serve a document filled part by part.
 */
#include "postwindow/post_decoration.h"

#include <QImage>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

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
    // The invalid colour returned for this is not applied: ApplyDecorationRuns tests for Unchanged
    // first.
    case TPostColour::Unchanged:
      break;
  }
  return {};
}

// The search text passes through code-page bytes, which SearchWordsOf takes, and each word comes
// back as UTF-16 to be compared with editor text.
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
    // Holds only the properties the run changes, so the merge below keeps the others: a run that
    // only underlines leaves the colour as it was.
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

TPostDecoration PostDecorationOf(const QString& text, const TDecorationSettings& settings) {
  TDecorationRequest request;
  request.HighlightKeywords = settings.HighlightKeywords;
  request.SearchWords = EditorSearchWords(settings.SearchText);
  const TEditorText editorText = ui::EditorView(text);
  // Comes before the keyword ranges, which depend on it, and is moved into the result only after
  // they are worked out.
  TCodeSetup code = CodeSetupOf(editorText, settings.Code);
  request.KeywordRanges = DelphiRangesOf(editorText, code);
  return {DecorationRuns(editorText, request), AttachmentMarkerRanges(editorText), std::move(code)};
}

TUnrecordedEdit::TUnrecordedEdit(QTextDocument& document)
    : document_(document), undo_(document.isUndoRedoEnabled()), block_(&document) {
  // The old setting is already kept in undo_. Switching undo off clears the history, and the edit
  // block then groups all changes until the destructor.
  document_.setUndoRedoEnabled(false);
  block_.beginEditBlock();
}

TUnrecordedEdit::~TUnrecordedEdit() {
  // The block closes while undo is still off, so the batch is not recorded. The modified flag is
  // cleared last, after the edits that may set it, and whatever it was before.
  block_.endEditBlock();
  document_.setUndoRedoEnabled(undo_);
  document_.setModified(false);
}

int DecoratePart(QTextDocument& document, int at, const QString& text,
                 const TPostDecoration& decoration, TTextRange part,
                 const std::string& attachFolder) {
  const int partEnd = part.Start + part.Length;
  std::vector<TDecorationRun> runs;
  // Runs neither overlap nor go back, so their ends rise in text order as their starts do.
  for (auto run = std::ranges::partition_point(decoration.Runs,
                                               [&part](const TDecorationRun& r) {
                                                 return r.Range.Start + r.Range.Length <=
                                                        part.Start;
                                               });
       run != decoration.Runs.end() && run->Range.Start < partEnd; ++run) {
    // Clips the run to the part and shifts it to document positions. With a part of 50 characters
    // from 100 placed at 300, a run of 20 from 90 is cut to 100–110 and becomes 10 characters from
    // 300.
    const int start = std::max(run->Range.Start, part.Start);
    const int end = std::min(run->Range.Start + run->Range.Length, partEnd);
    TDecorationRun inPart = *run;
    inPart.Range = {at + start - part.Start, end - start};
    runs.push_back(inPart);
  }
  QTextCursor cursor(&document);
  ApplyDecorationRuns(cursor, runs);
  // A marker belongs to the part its picture's place (its start) is in. Last marker first,
  // so that each picture leaves the earlier positions where they were.
  const auto startsBefore = [](int position) {
    return [position](const TTextRange& m) { return m.Start < position; };
  };
  const auto first = std::ranges::partition_point(decoration.Markers, startsBefore(part.Start));
  // Both bounds compare starts with "less than", so a marker that starts exactly at partEnd falls
  // to the next part, and adjoining parts give each marker one picture.
  auto marker = std::ranges::partition_point(decoration.Markers, startsBefore(partEnd));
  int pictures = 0;
  while (marker != first) {
    --marker;
    const std::string file =
        ExistingAttachmentOf(attachFolder, text.mid(marker->Start, marker->Length));
    // A marker without a file keeps its colours and gets no picture.
    if (file.empty())
      continue;
    cursor.setPosition(at + marker->Start - part.Start);
    cursor.insertImage(AttachmentPictureFormat(document, file));
    cursor.clearSelection();
    ++pictures;
  }
  // The document now holds this many more characters than the part's text, which a caller must add
  // when it works out where the next part starts.
  return pictures;
}

TCodeSetup DecoratePost(QTextDocument& document, const TDecorationSettings& settings) {
  // Read before any picture goes in, so the decoration's positions match the document's.
  const QString text = ui::EditorTextOf(document);
  const TUnrecordedEdit edit(document);
  TPostDecoration decoration = PostDecorationOf(text, settings);
  DecoratePart(document, 0, text, decoration, {0, static_cast<int>(text.size())},
               settings.AttachFolder);
  // A member of a local variable is not moved by a plain return, hence the explicit move.
  return std::move(decoration.Code);
}

std::string AttachmentPathOf(const std::string& attachFolder, const QString& markerText) {
  if (const std::string found = ExistingAttachmentOf(attachFolder, markerText); !found.empty())
    return found;
  // The folder and name are joined as they are, so the folder must end in its slash.
  const std::string name = AttachmentFileName(ui::TextToBytes(markerText));
  return name.empty() ? std::string() : attachFolder + name;
}

// Opens no unrecorded edit, unlike DecoratePost: where the document's undo is on, the insertion
// can be undone.
void InsertGraphic(QTextCursor& cursor, const QImage& image) {
  cursor.insertImage(image);
  cursor.clearSelection();
}

}  // namespace brindle::postwindow
