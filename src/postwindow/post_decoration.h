// The decoration of a shown post, for any QTextDocument (the post window's editor, a
// preview): keyword and search-word colours, answer headings, underlined web links, silver
// attachment markers, and a picture or file icon in front of each marker whose file exists.
//
// It is applied once, in one batch, without entering the undo history and without marking
// the document modified. Pictures are one character each (U+FFFC) and never part of the
// post's text: PostBytesOf leaves them out.
#pragma once

#include <QString>
#include <QTextCursor>
#include <string>
#include <vector>

#include "posttext/code_lines.h"
#include "posttext/post_colours.h"
#include "posttext/post_links.h"

class QImage;
class QTextDocument;

namespace brindle::postwindow {

struct TDecorationSettings {
  bool HighlightKeywords = true;  // the option "Highlight Delphi Keywords"
  QString SearchText;             // the main window's search box
  std::string AttachFolder;       // the group's attachments folder, ending in "/"
  TCodeChoice Code;               // the post's and its group's code language
};

// The decoration of a post's whole text (editor characters), worked out once: its runs and
// its attachment markers, both in text order, and how it is coloured as code (the Delphi
// keywords go only where its code language is unknown).
struct TPostDecoration {
  std::vector<TDecorationRun> Runs;
  std::vector<TTextRange> Markers;
  TCodeSetup Code;
};
TPostDecoration PostDecorationOf(const QString& text, const TDecorationSettings& settings);

// For its lifetime, the changes made to `document` are one edit block outside the undo
// history (which is cleared), and leave the document unmodified.
class TUnrecordedEdit {
 public:
  explicit TUnrecordedEdit(QTextDocument& document);
  ~TUnrecordedEdit();
  TUnrecordedEdit(const TUnrecordedEdit&) = delete;
  TUnrecordedEdit& operator=(const TUnrecordedEdit&) = delete;

 private:
  QTextDocument& document_;
  bool undo_;
  QTextCursor block_;
};

// Decorates the document's characters from position `at` on, which hold `text`'s characters
// of `part`: the runs inside `part` and a picture in front of each of its markers whose file
// exists. Returns the number of pictures put in (each one position).
int DecoratePart(QTextDocument& document, int at, const QString& text,
                 const TPostDecoration& decoration, TTextRange part,
                 const std::string& attachFolder);

// Colours and pictures for the document's whole text. The undo history is cleared. Returns
// how the text is to be coloured as code (TCodeColouring).
TCodeSetup DecoratePost(QTextDocument& document, const TDecorationSettings& settings);

// Applies decoration runs through `cursor`'s document (inside the caller's edit block when
// there is one); positions are the document's.
void ApplyDecorationRuns(QTextCursor cursor, const std::vector<TDecorationRun>& runs);

// The file an attachment marker names, when it stays inside `attachFolder`: the existing
// file (found without regard to letter case), else the path it would have. Empty for a
// marker whose name reaches outside the folder.
std::string AttachmentPathOf(const std::string& attachFolder, const QString& markerText);

// Inserts `image` at the cursor as one picture character.
void InsertGraphic(QTextCursor& cursor, const QImage& image);

}  // namespace brindle::postwindow
