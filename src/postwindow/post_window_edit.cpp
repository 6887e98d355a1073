// The post window's editing commands: the context menu and its enabling, indenting, the
// title and answer commands, and find.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QStyle>
#include <QToolButton>

#include "catalogue/knowledge_base.h"
#include "posttext/edit_commands.h"
#include "posttext/post_colours.h"
#include "postwindow/find_box.h"
#include "postwindow/post_decoration.h"
#include "postwindow/post_editor.h"
#include "postwindow/post_lines.h"
#include "postwindow/post_window.h"
#include "ui/context_menu_key.h"
#include "ui/menu_mnemonics.h"
#include "ui/menu_skin.h"
#include "ui/text_bridge.h"
#include "util/frontend.h"
#include "util/timing.h"

namespace brindle::postwindow {

using ui::Tr;

namespace {

// How long "Copy All" shows the whole text selected.
constexpr int kCopyAllShowMs = 500;

// A selection's text with its line breaks as the core's decisions read them.
QString SelectionText(const QTextCursor& cursor) {
  // Qt gives U+2029 between blocks and U+2028 for a line break within one. Each is replaced one
  // for one, so the length stays the same.
  QString text = cursor.selectedText();
  text.replace(QChar::ParagraphSeparator, u'\n');
  text.replace(QChar::LineSeparator, u'\n');
  return text;
}

bool ClipboardHoldsPicture() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data != nullptr && data->hasImage();
}

}  // namespace

void TForm2::BuildPopupMenu() {
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  // The captions as designed, with their letters; the window's translation, as the window
  // shows, translates them and keeps each letter.
  const auto add = [this](const char* caption, const char* name, auto handler) {
    // The handler may be a lambda or a member function. With the window as the context object, the
    // connection ends when the window does.
    QAction* action = PopupMenu1->addAction(QString::fromUtf8(caption));
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, handler);
    return action;
  };
  mnUndo = add("Undo", "mnUndo", [this] { RichEdit1->undo(); });
  PopupMenu1->addSeparator();
  pnCut = add("Cut", "pnCut", [this] { RichEdit1->cut(); });
  pnCopy = add("Copy", "pnCopy", [this] { RichEdit1->copy(); });
  pnPaste = add("Paste", "pnPaste", &TForm2::pnPasteClick);
  PopupMenu1->addSeparator();
  pnSelectAll = add("Select All     ", "pnSelectAll", [this] {
    RichEdit1->selectAll();
    SayShownPartOnly(Tr("Select All: only part %1 of %2 is selected."));
  });
  pnSelectAll->setShortcut(QKeySequence::SelectAll);
  pnSelectAll->setShortcutVisibleInContextMenu(true);
  pnCopyAll = add("Copy All", "pnCopyAll", &TForm2::pnCopyAllClick);
  PopupMenu1->addSeparator();
  mnMoveRight = add("Indent 2 spaces", "mnMoveRight", &TForm2::mnMoveRightClick);
  mnMoveRight->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
  mnMoveLeft = add("Outdent 2 spaces", "mnMoveLeft", &TForm2::mnMoveLeftClick);
  mnMoveLeft->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
  PopupMenu1->addSeparator();
  pnOpenFile = add("Open", "pnOpenFile", &TForm2::pnOpenFileClick);
  mnInsertAttachment =
      add("Insert attachment...", "mnInsertAttachment", &TForm2::mnInsertAttachmentClick);
  PopupMenu1->addSeparator();
  pnSetTopic = add("Set as title", "pnSetTopic", &TForm2::pnSetTopicClick);
  mnAnswer = add("Set answer position", "mnAnswer", &TForm2::mnAnswerClick);
  PopupMenu1->addSeparator();
  BuildColourAsMenu();
  // Both calls take the menu as it stands, so they come after the last entry and the "Colour as"
  // submenu have been added.
  ui::AddMnemonics(*PopupMenu1);
  ui::SkinMenu(*PopupMenu1);
}

void TForm2::PreparePopupMenu() {
  // Callers run LocateMouse first, because the state of "Open" is worked out from linkAtMouse_.
  FinishPostText();  // each command of the menu acts on the whole post
  const bool selection = RichEdit1->textCursor().hasSelection();
  const bool editable = !RichEdit1->isReadOnly();
  pnSelectAll->setEnabled(true);
  pnCopy->setEnabled(selection);
  pnCut->setEnabled(selection);
  pnSetTopic->setEnabled(selection && editable);
  // The same two sources are read by pnPasteClick, so the entry is enabled for text or for a
  // picture.
  pnPaste->setEnabled(editable && (!frontEnd_.ClipboardText().empty() || ClipboardHoldsPicture()));
  mnInsertAttachment->setEnabled(editable);
  mnColourAs->setEnabled(PartCount() == 1);  // a post in parts is not coloured as code
  bool open = false;
  // A link that is no local path counts as a post's name, and a topic that merely begins with it
  // enables "Open". The file itself is looked for in pnOpenFileClick.
  if (!linkAtMouse_.empty()) {
    const std::string name = LinkedPostName(linkAtMouse_);
    open = IsLocalPathLink(linkAtMouse_) ||
           (!name.empty() && kb_.TopicList.Entries().ContainsPrefix(name));
  }
  pnOpenFile->setEnabled(open);
}

void TForm2::pnPasteClick() {
  const std::string clip = frontEnd_.ClipboardText();
  // Text wins when the clipboard holds both. PasteImage makes its own read-only test, so this
  // branch can come before the one below.
  if (clip.empty() && ClipboardHoldsPicture()) {
    PasteImage(QGuiApplication::clipboard()->image());
    return;
  }
  if (clip.empty() || RichEdit1->isReadOnly())
    return;
  QTextCursor cursor = RichEdit1->textCursor();
  InsertLines(cursor, ui::EditorTextOf(clip));  // text only
  cursor.clearSelection();
  RichEdit1->setTextCursor(cursor);
  bodyChanged_ = true;
  SetSaveEnabled(true);
}

void TForm2::pnCopyAllClick() {
  RichEdit1->selectAll();
  RichEdit1->copy();
  SayShownPartOnly(Tr("Copy All: only part %1 of %2 is copied."));
  // The selection stays visible for 500 ms as a sign of what was copied. The cursor is fetched
  // after the wait, so the selection dropped is the one current then.
  Delay(frontEnd_, kCopyAllShowMs);
  QTextCursor cursor = RichEdit1->textCursor();
  cursor.clearSelection();
  RichEdit1->setTextCursor(cursor);
}

void TForm2::mnMoveRightClick() {
  ReplaceSelectedLines(true);
}

void TForm2::mnMoveLeftClick() {
  ReplaceSelectedLines(false);
}

void TForm2::ReplaceSelectedLines(bool indent) {
  QTextCursor cursor = RichEdit1->textCursor();
  // This test comes before the read-only one, so the message appears in a read-only post too,
  // while a selection there is left alone without a word.
  if (!cursor.hasSelection()) {
    frontEnd_.ShowInfo(ui::TextToBytes(Tr("Nothing selected.")));
    return;
  }
  if (RichEdit1->isReadOnly())
    return;
  QString selection = SelectionText(cursor);
  selection.remove(QChar::ObjectReplacementCharacter);  // pictures are not text
  const std::u16string lines =
      indent ? IndentLines(ui::EditorView(selection)) : OutdentLines(ui::EditorView(selection));
  // The new lines take the place of the selection, and the cursor that InsertLines worked on is
  // then handed back to the editor.
  InsertLines(cursor, ui::FromEditorText(lines));
  RichEdit1->setTextCursor(cursor);
}

void TForm2::pnSetTopicClick() {
  QTextCursor cursor = RichEdit1->textCursor();
  if (!cursor.hasSelection() || RichEdit1->isReadOnly())
    return;
  // The title is one line: line breaks of the selection become blanks.
  QString title = SelectionText(cursor);
  // A selection of "one", a line break and "two" gives the title "one two".
  title.replace(u'\n', u' ');
  edTopic->setText(title);
  // QLineEdit does not emit textEdited for setText, so the change is noted here by hand.
  titleChanged_ = true;
  cursor.clearSelection();
  RichEdit1->setTextCursor(cursor);
  if (!sbSave->isEnabled())
    SetSaveEnabled(true);
}

void TForm2::mnAnswerClick() {
  if (RichEdit1->isReadOnly())
    return;
  QTextCursor cursor = RichEdit1->textCursor();
  cursor.beginEditBlock();
  // The length is passed along, so the constant need not end in a null character. A selection, if
  // there is one, is replaced by the inserted text.
  cursor.insertText(
      QString::fromLatin1(kAcceptedAnswer.data(), static_cast<qsizetype>(kAcceptedAnswer.size())));
  // The colouring joins the insertion's undo step.
  const QString text = ui::EditorTextOf(*RichEdit1->document());
  // The runs are worked out from the text after the insertion, so their positions already count
  // the new characters. The text is held in a named variable because the view passed on refers to
  // it.
  ApplyDecorationRuns(cursor, AnswerRuns(ui::EditorView(text)));
  cursor.endEditBlock();
  RichEdit1->setTextCursor(cursor);
}

void TForm2::sbFindClick() {
  FinishPostText();
  QTextCursor cursor = RichEdit1->textCursor();
  if (cursor.hasSelection()) {
    // The selected words become the search text, and the caret moves to 0 so that the search
    // begins at the top. Without a selection, both the box and the caret stay as they are.
    FindBox->FindDialogText->setText(SelectionText(cursor).trimmed());
    cursor.setPosition(0);
    RichEdit1->setTextCursor(cursor);
  }
  FindBox->show();
  FindBox->raise();
  FindBox->activateWindow();
}

void TForm2::SearchNext() {
  FinishPostText();
  const QTextCursor cursor = RichEdit1->textCursor();
  int found = -1;
  if (PartCount() > 1 && !cursor.hasSelection()) {
    found = FindInParts(0, true);  // nothing selected: from the top of the post
  } else {
    const QString text = ui::EditorTextOf(*RichEdit1->document());
    // The current selection is taken as the last match: characters 10 to 14 selected are passed as
    // start 10 and length 4.
    found =
        NextFindPosition(ui::EditorView(text), ui::EditorView(lastFindText_),
                         cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart());
    // Part indices count from 0. With index 1 of 3 parts shown, 2 < 3 holds and the search goes on
    // in the last part. It does not wrap round to the first.
    if (found < 0 && ShownPart() + 1 < PartCount())
      found = FindInParts(ShownPart() + 1, true);
  }
  SelectFound(found);
}

void TForm2::SearchPrevious() {
  FinishPostText();
  const QTextCursor cursor = RichEdit1->textCursor();
  int found = -1;
  if (PartCount() > 1 && !cursor.hasSelection()) {
    found = FindInParts(PartCount() - 1, false);  // nothing selected: from the post's end
  } else {
    const QString text = ui::EditorTextOf(*RichEdit1->document());
    found = PreviousFindPosition(ui::EditorView(text), ui::EditorView(lastFindText_),
                                 cursor.selectionStart(),
                                 cursor.selectionEnd() - cursor.selectionStart());
    // The test for 0 must come first, since FindInParts takes an unsigned index and 0 - 1 would
    // become a huge number.
    if (found < 0 && ShownPart() > 0)
      found = FindInParts(ShownPart() - 1, false);
  }
  // FindInParts may have put another part in the editor, so the position belongs to the part shown
  // now and the cursor fetched above is not used again.
  SelectFound(found);
}

void TForm2::SelectFound(int found) {
  QTextCursor cursor = RichEdit1->textCursor();  // of the part now shown
  // The selection collapses to its start even when nothing is found. In a post in parts, the next
  // search then starts over from the top or the end.
  cursor.setPosition(cursor.selectionStart());
  RichEdit1->setTextCursor(cursor);
  if (found < 0) {
    // The find box gives up its place on top while the message is shown, so that it does not cover
    // it.
    FindBox->SetStayOnTop(false);
    frontEnd_.ShowInfo(ui::TextToBytes(Tr("Find finished!")));
    FindBox->SetStayOnTop(true);
    return;
  }
  // The focus stays where the search came from: Enter in the find box finds the next match,
  // and only typing in the text changes it.
  cursor.setPosition(found);
  // A match is as long as the search text: one found at 20 for a word of four characters selects
  // 20 to 24.
  cursor.setPosition(found + static_cast<int>(lastFindText_.size()), QTextCursor::KeepAnchor);
  RichEdit1->setTextCursor(cursor);
  RichEdit1->ScrollLineToTop(found);
}

void TForm2::SayShownPartOnly(const QString& text) {
  // The index counts from 0 and the text from 1, so index 0 of 3 reads as part 1 of 3.
  if (PartCount() > 1)
    ShowStatus(text.arg(ShownPart() + 1).arg(PartCount()));
}

bool TForm2::RichEdit1KeyDown(QKeyEvent* event) {
  if (ui::IsContextMenuKey(*event)) {
    const QRect cursor = RichEdit1->cursorRect();
    // There is no pointer position for a key, so the middle of the caret's rectangle is used and
    // "Open" acts on the link at the caret. It must run before PreparePopupMenu, which reads that
    // link.
    LocateMouse(cursor.center());
    PreparePopupMenu();
    PopupMenu1->popup(ui::MenuPositionFor(*RichEdit1->viewport(), cursor.bottomLeft()));
    return true;
  }
  if (event->key() == Qt::Key_Escape) {
    sbCloseClick();
    return true;
  }
  if (HandlePartKey(*event))
    return true;
  // In a post in parts the key goes through the menu's action, which also says that only the shown
  // part is selected. A post shown whole leaves the key to the editor.
  if (PartCount() > 1 && event->matches(QKeySequence::SelectAll)) {
    pnSelectAll->trigger();
    return true;
  }
  // The modifiers are compared for equality, so Ctrl+Shift+F does not open the find box.
  if (event->key() == Qt::Key_F && event->modifiers() == Qt::ControlModifier) {
    sbFindClick();
    return true;
  }
  if (event->key() == Qt::Key_F3 && event->modifiers() == Qt::ShiftModifier) {
    // With no search text yet there is nothing to repeat, so F3 opens the find box in either
    // direction.
    if (lastFindText_.isEmpty()) {
      sbFindClick();
    } else {
      SearchPrevious();
    }
    return true;
  }
  if (event->key() == Qt::Key_F3 && event->modifiers() == Qt::NoModifier) {
    if (lastFindText_.isEmpty()) {
      sbFindClick();
    } else {
      SearchNext();
    }
    return true;
  }
  return false;
}

}  // namespace brindle::postwindow
