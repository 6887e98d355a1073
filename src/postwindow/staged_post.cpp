#include "postwindow/staged_post.h"

#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>

namespace brindle::postwindow {

TStagedPost::TStagedPost(QPlainTextEdit& editor, QString text, const TDecorationSettings& settings,
                         int shownEnd, int stepCharacters, std::vector<TBreak> breaks)
    : editor_(editor),
      text_(std::move(text)),
      breaks_(std::move(breaks)),
      decoration_(PostDecorationOf(text_, settings)),
      attachFolder_(settings.AttachFolder),
      stepCharacters_(stepCharacters),
      steps_(new QTimer(this)) {
  // The editor types with the format of the character its cursor last stood after, also
  // into a cleared document: the text of the next post must not start in an earlier one's
  // colour.
  editor_.clear();
  editor_.setCurrentCharFormat(QTextCharFormat());
  // At least the first line: the caret before the end is not carried along by the steps.
  PutInUpTo(std::max(shownEnd, 1));
  editor_.setTextCursor(QTextCursor(editor_.document()));
  connect(steps_, &QTimer::timeout, this, &TStagedPost::Step);
  if (Pending())
    steps_->start(0);
}

void TStagedPost::Finish() {
  if (Pending())
    PutInUpTo(text_.size());
}

void TStagedPost::Step() {
  PutInUpTo(putIn_ + stepCharacters_);
}

void TStagedPost::PutInUpTo(qsizetype end) {
  end = std::clamp(end, putIn_, text_.size());
  if (end > 0 && end < text_.size() && text_[end - 1] != u'\n') {
    const qsizetype lineEnd = text_.indexOf(u'\n', end);
    end = lineEnd < 0 ? text_.size() : lineEnd + 1;
  }
  if (end == putIn_)
    return;
  QTextDocument& document = *editor_.document();
  const QSignalBlocker quiet(editor_);  // putting a post in is no change of it
  // Text and decoration in one edit: the editor lays the part out once.
  const TUnrecordedEdit edit(document);
  QTextCursor cursor(&document);
  cursor.movePosition(QTextCursor::End);
  const int at = cursor.position();
  cursor.insertText(text_.mid(putIn_, end - putIn_), QTextCharFormat());
  RecordBreaks(cursor, document.findBlock(at));
  DecoratePart(document, at, text_, decoration_,
               {static_cast<int>(putIn_), static_cast<int>(end - putIn_)}, attachFolder_);
  putIn_ = end;
  if (!Pending()) {
    steps_->stop();
    text_ = QString();
    breaks_ = {};
  }
}

void TStagedPost::RecordBreaks(QTextCursor& cursor, QTextBlock block) {
  for (block = block.next(); block.isValid() && breaksPut_ < breaks_.size(); block = block.next()) {
    const TBreak kind = breaks_[breaksPut_++];
    if (kind != TBreak::New)
      SetBreakBefore(cursor, block, kind);
  }
}

}  // namespace brindle::postwindow
