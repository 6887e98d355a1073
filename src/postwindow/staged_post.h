// A post put into an editor in stages, so that a long post shows at once: the part up to a
// given position (cut at a line end) goes in decorated now, the rest follows decorated in
// steps of whole lines while the program is idle. The finished document is the one
// DecoratePost gives for the whole text.
//
// Each step is outside the undo history and no change of the editor (its signals are held),
// so the owner finishes the post (Finish) before anything edits, saves or searches the text.
// Destroying it stops the steps; the text put in so far stays.
#pragma once

#include <QObject>
#include <QString>
#include <QTextBlock>
#include <vector>

#include "postwindow/post_decoration.h"
#include "postwindow/post_lines.h"

class QPlainTextEdit;
class QTextCursor;
class QTimer;

namespace brindle::postwindow {

class TStagedPost final : public QObject {
  Q_OBJECT
 public:
  // What goes in at once from where the view starts: many screens of lines.
  static constexpr int kShownCharacters = 32768;
  static constexpr int kStepCharacters = 65536;

  // Replaces `editor`'s text with `text` (editor characters), puts in its start up to at
  // least `shownEnd` (and its first line) and the caret at the start; the editor must outlive this
  // object. Each later step puts in about `stepCharacters` more. Each block after a "\n" of
  // `text` records the matching one of `breaks` (post_lines.h); blocks past them record New.
  TStagedPost(QPlainTextEdit& editor, QString text, const TDecorationSettings& settings,
              int shownEnd, int stepCharacters = kStepCharacters, std::vector<TBreak> breaks = {});

  bool Pending() const { return putIn_ < text_.size(); }
  // How the post is coloured as code.
  const TCodeSetup& CodeSetup() const { return decoration_.Code; }
  // Puts in the rest now.
  void Finish();

 private:
  // Appends and decorates the text up to the first line end at or after `end`.
  void PutInUpTo(qsizetype end);
  void Step();
  // Records the breaks of the blocks after `block`, the last one before a part put in.
  void RecordBreaks(QTextCursor& cursor, QTextBlock block);

  QPlainTextEdit& editor_;
  // Dropped once all is in: a long post is held once, in the editor.
  QString text_;
  std::vector<TBreak> breaks_;
  size_t breaksPut_ = 0;  // breaks_ before this are recorded in the editor's blocks
  const TPostDecoration decoration_;
  const std::string attachFolder_;
  const int stepCharacters_;
  qsizetype putIn_ = 0;  // text_ before this is in the editor
  QTimer* steps_;
};

}  // namespace brindle::postwindow
