// The post window's very large posts: held once as bytes (posttext/post_parts.h) and shown
// one part at a time, with a bar that says which and moves between them. An edit of the part
// shown goes back into the parts when another is shown and when the post is saved.
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTextBlock>
#include <QToolButton>
#include <algorithm>

#include "posttext/edit_commands.h"
#include "postwindow/post_editor.h"
#include "postwindow/post_lines.h"
#include "postwindow/post_window.h"
#include "postwindow/staged_post.h"
#include "ui/accessibility.h"
#include "ui/text_bridge.h"

namespace brindle::postwindow {

using ui::Tr;

void TForm2::BuildPartsBar() {
  PartsBar = new QFrame(this);
  PartsBar->setObjectName(QStringLiteral("PartsBar"));
  PartsBar->setStyleSheet(QStringLiteral(
      "#PartsBar { background: rgb(231,241,231); border-bottom: 1px solid #b8c8b8; } "
      "QToolButton:focus { border: 1px dotted navy; }"));
  LabelPart = new QLabel(PartsBar);
  LabelPart->setObjectName(QStringLiteral("LabelPart"));
  partAnnouncer_ = new ui::TStatusAnnouncer(*LabelPart);
  sbPreviousPart = new QToolButton(PartsBar);
  sbPreviousPart->setObjectName(QStringLiteral("sbPreviousPart"));
  sbPreviousPart->setText(Tr("Previous"));
  sbPreviousPart->setAutoRaise(true);
  sbNextPart = new QToolButton(PartsBar);
  sbNextPart->setObjectName(QStringLiteral("sbNextPart"));
  sbNextPart->setText(Tr("Next"));
  sbNextPart->setAutoRaise(true);
  auto* layout = new QHBoxLayout(PartsBar);
  layout->setContentsMargins(8, 2, 8, 2);
  layout->addWidget(LabelPart);
  layout->addStretch(1);
  layout->addWidget(sbPreviousPart);
  layout->addWidget(sbNextPart);
  connect(sbPreviousPart, &QToolButton::clicked, this, &TForm2::sbPreviousPartClick);
  connect(sbNextPart, &QToolButton::clicked, this, &TForm2::sbNextPartClick);
  PartsBar->hide();
}

void TForm2::UpdatePartsBar() {
  PartsBar->setVisible(parts_ != nullptr);
  if (!parts_)
    return;
  LabelPart->setText(Tr("Part %1 of %2").arg(shownPart_ + 1).arg(parts_->Count()));
  partAnnouncer_->Announce();  // a screen reader says which part is shown now
  sbPreviousPart->setEnabled(shownPart_ > 0);
  sbNextPart->setEnabled(shownPart_ + 1 < parts_->Count());
}

void TForm2::ShowPart(size_t index) {
  KeepShownPart();
  shownPart_ = index;
  linesBeforeShown_ = parts_->LinesBefore(index);
  // Showing another part is no change of the post.
  const bool track = trackChanges_;
  trackChanges_ = false;
  PutInEditor(parts_->Part(index), newLineEnd_);
  trackChanges_ = track;
  partChanged_ = false;
  UpdatePartsBar();
}

void TForm2::sbPreviousPartClick() {
  if (parts_ && shownPart_ > 0)
    ShowPart(shownPart_ - 1);
  RichEdit1->setFocus();
}

void TForm2::sbNextPartClick() {
  if (parts_ && shownPart_ + 1 < parts_->Count())
    ShowPart(shownPart_ + 1);
  RichEdit1->setFocus();
}

void TForm2::KeepShownPart() {
  if (!parts_ || !partChanged_)
    return;
  FinishPostText();
  const QTextDocument& document = *RichEdit1->document();
  for (const char32_t c : CharactersNotKeptIn(document)) {
    if (std::ranges::find(notKeptInParts_, c) == notKeptInParts_.end())
      notKeptInParts_.push_back(c);
  }
  // The next part continues the last line of a part; the post's last line is ended as a
  // post shown whole is.
  const bool last = shownPart_ + 1 == parts_->Count();
  parts_->Replace(shownPart_, PostBytesOf(document, newLineEnd_, last));
  partChanged_ = false;
}

std::string TForm2::TakeBodyBytes() {
  if (!parts_)
    return PostBytesOf(*RichEdit1->document(), newLineEnd_);
  KeepShownPart();
  return parts_->TakeJoined();
}

void TForm2::GiveBackBodyBytes(std::string body) {
  if (parts_)
    parts_->GiveBack(std::move(body));
}

bool TForm2::HandlePartKey(const QKeyEvent& event) {
  if (!parts_)
    return false;
  const bool up = event.key() == Qt::Key_PageUp;
  if (!up && event.key() != Qt::Key_PageDown)
    return false;
  const QTextCursor cursor = RichEdit1->textCursor();
  bool move = event.modifiers() == Qt::ControlModifier;
  if (event.modifiers() == Qt::NoModifier) {
    // At the part's edge: the caret on its first line (PgUp) or its last (PgDn).
    const QTextBlock block = cursor.block();
    move = up ? block == RichEdit1->document()->firstBlock()
              : block == RichEdit1->document()->lastBlock();
  }
  if (!move)
    return false;
  if (up && shownPart_ > 0) {
    ShowPart(shownPart_ - 1);
    if (event.modifiers() == Qt::NoModifier) {
      FinishPostText();  // PgUp goes on from the end of the part before
      RichEdit1->moveCursor(QTextCursor::End);
    }
  } else if (!up && shownPart_ + 1 < parts_->Count()) {
    ShowPart(shownPart_ + 1);
  }
  // At the first or last part, Ctrl+PgUp/PgDn do nothing and PgUp/PgDn act as in the editor.
  return event.modifiers() == Qt::ControlModifier || cursor != RichEdit1->textCursor();
}

int TForm2::FindInParts(size_t from, bool forward) {
  const auto matchIn = [this, forward](const QString& text) {
    const TEditorText what = ui::EditorView(lastFindText_);
    return forward ? NextFindPosition(ui::EditorView(text), what, 0, 0)
                   : PreviousFindPosition(ui::EditorView(text), what, 0, 0);
  };
  // Backwards, the index wraps past 0 to beyond the count.
  for (size_t index = from; index < parts_->Count(); forward ? ++index : --index) {
    if (index != shownPart_) {
      // The part's characters as the editor will hold them, without its pictures.
      if (matchIn(EditorLinesOf(parts_->Part(index), newLineEnd_).Text) < 0)
        continue;
      ShowPart(index);
      FinishPostText();
    }
    const int found = matchIn(ui::EditorTextOf(*RichEdit1->document()));
    if (found >= 0)
      return found;
  }
  return -1;
}

}  // namespace brindle::postwindow
