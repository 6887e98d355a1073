#include "app/preview_pane.h"

#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <exception>

#include "catalogue/knowledge_base.h"
#include "posttext/attachments.h"
#include "posttext/code_choice.h"
#include "posttext/code_languages.h"
#include "posttext/post_links.h"
#include "posttext/post_preview.h"
#include "postwindow/code_colouring.h"
#include "postwindow/pointed_text.h"
#include "postwindow/post_decoration.h"
#include "postwindow/post_editor.h"
#include "postwindow/post_lines.h"
#include "postwindow/post_window_host.h"
#include "ui/text_bridge.h"
#include "util/frontend.h"

namespace brindle::app {

using ui::Tr;

TPreviewPane::TPreviewPane(TKnowledgeBase& kb, TFrontEnd& frontEnd,
                           const postwindow::TPostWindowHost& host, TSelectedPost selectedPost,
                           QWidget* parent)
    : QTextEdit(parent),
      kb_(kb),
      frontEnd_(frontEnd),
      host_(host),
      selectedPost_(std::move(selectedPost)) {
  setReadOnly(true);
  setUndoRedoEnabled(false);
  // A click or Tab brings the focus here, to select text to copy; arrowing in the list never
  // does, so the list keeps its keys.
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(Tr("Preview pane"));
  // Code in its columns, as the post window shows it.
  setFont(postwindow::PostTextFont());
  setTabStopDistance(postwindow::PostTabDistance(font()));
  setStyleSheet(QStringLiteral("QTextEdit:focus { border: 1px dotted rgb(0,48,156); }"));
  viewport()->setMouseTracking(true);
  SettleTimer = new QTimer(this);
  SettleTimer->setSingleShot(true);
  SettleTimer->setInterval(kSettleMs);
  connect(SettleTimer, &QTimer::timeout, this, &TPreviewPane::ShowSelectedPost);
}

void TPreviewPane::SelectionMoved() {
  // isHidden is true only when the pane itself was switched off; inside a window that is not
  // showing, the timer still starts and the pane is kept up to date.
  if (!isHidden())
    SettleTimer->start();
}

void TPreviewPane::ShowSelectedPost() {
  SettleTimer->stop();
  clear();
  TShownPost shown;
  try {
    // One byte more tells a cut post.
    std::optional<TShownPost> selected = selectedPost_(kPreviewLimit + 1);
    if (!selected) {
      setPlaceholderText(Tr("Select a post to see it here."));
      return;
    }
    shown = std::move(*selected);
  } catch (const std::exception&) {
    // A post that cannot be read (gone since the list was read) shows nothing here;
    // opening it says why.
  }
  setPlaceholderText({});
  const TPostPreview preview = PreviewOf(shown.Text);
  setUpdatesEnabled(false);
  // Nothing is coloured as code while the next post goes in.
  if (codeColouring_ != nullptr)
    codeColouring_->Restart(TCodeSetup{.Fenced = false, .Language = {}, .NotCode = true});
  // A long line in pieces, as the post window shows it: one line laid out whole would hold
  // the main window.
  setPlainText(postwindow::EditorLinesOf(preview.Text).Text);
  postwindow::TDecorationSettings decoration;
  decoration.HighlightKeywords = host_.HighlightDelphiKeywords();
  decoration.SearchText = host_.SearchText();
  attachFolder_ = AttachFolderOf(shown.Group.Folder);
  decoration.AttachFolder = attachFolder_;
  decoration.Code = CodeChoiceOf(shown.Group, shown.Name);
  const TCodeSetup code = postwindow::DecoratePost(*document(), decoration);
  if (codeColouring_ == nullptr)
    codeColouring_ = new postwindow::TCodeColouring(*document(), code);
  else
    codeColouring_->Restart(code);
  if (const std::string problem = CodeColouringProblemStatus(frontEnd_); !problem.empty())
    frontEnd_.SetStatus(problem);
  if (preview.Cut) {
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    QTextCharFormat note;
    note.setForeground(Qt::darkGray);
    note.setFontItalic(true);
    if (!end.block().text().isEmpty())
      end.insertBlock();  // a post ending in a line end has its empty last line already
    end.insertText(Tr("The preview shows the beginning of this post: Enter opens all of it."),
                   note);
  }
  setUpdatesEnabled(true);
}

void TPreviewPane::mouseDoubleClickEvent(QMouseEvent* event) {
  const postwindow::TPointedText pointed = postwindow::PointedTextAt(
      *document(), postwindow::HitAt(*this, event->position().toPoint()), AttachFolder());
  if (pointed.Link.empty()) {
    QTextEdit::mouseDoubleClickEvent(event);  // selects the word
    return;
  }
  const TOpenTarget target =
      OpenLinkTarget(pointed.Kind, pointed.Link, event->modifiers().testFlag(Qt::ControlModifier));
  if (!target.Target.empty())
    frontEnd_.OpenPath(target.Target);
}

void TPreviewPane::mouseMoveEvent(QMouseEvent* event) {
  QTextEdit::mouseMoveEvent(event);
  const bool overLink =
      !postwindow::PointedTextAt(*document(), postwindow::HitAt(*this, event->position().toPoint()),
                                 AttachFolder())
           .Link.empty();
  viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

}  // namespace brindle::app
