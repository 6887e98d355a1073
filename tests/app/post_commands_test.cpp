// The post window's commands: dropped files, the context menu's enabling and "Open", indent
// and outdent as one undoable edit, the answer marker, Copy All, and the find box.
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include "postwindow/find_box.h"
#include "postwindow/post_editor.h"
#include "postwindow/post_window.h"
#include "ui/text_bridge.h"
#include "window_test_support.h"

using brindle::postwindow::TForm2;
using brindle::test::TKnowledgeBaseFolder;
using brindle::test::TProgram;
using brindle::test::WhenModalOpens;

namespace {

// The index lists tip_0041 alone, so row 0 in Open is the post given here, and the next new post
// becomes tip_0042. Line ends are written as CR LF; the tests count them as one character once the
// post is in the editor.
void WriteGroup(const TKnowledgeBaseFolder& folder, const std::string& post) {
  folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Notes", "Posts"));
  folder.Write("Posts/Index.txt", "tip_0041 : Commands\r\n");
  folder.Write("Posts/tip_0041.txt", post);
}

// Indexes into this text are used as cursor positions by SelectText, PointAt and the tests, so
// each character in it, line ends and picture characters included, must stand for one position in
// the document.
QString DocumentText(const TForm2* window) {
  return brindle::ui::EditorTextOf(*window->RichEdit1->document());
}

// `from` becomes the anchor and `to` the caret. Equal values clear the selection and just place
// the caret.
void Select(TForm2* window, int from, int to) {
  QTextCursor cursor(window->RichEdit1->document());
  cursor.setPosition(from);
  cursor.setPosition(to, QTextCursor::KeepAnchor);
  window->RichEdit1->setTextCursor(cursor);
}

void SelectText(TForm2* window, const QString& text) {
  // Takes the first occurrence, case-sensitive. The text has to be in the post: indexOf gives -1
  // otherwise, which is no position.
  const int at = DocumentText(window).indexOf(text);
  Select(window, at, at + static_cast<int>(text.size()));
}

// Points the mouse at the middle of the first character of `text`.
void PointAt(TForm2* window, const QString& text) {
  QTextCursor cursor(window->RichEdit1->document());
  cursor.setPosition(DocumentText(window).indexOf(text));
  // The caret's rectangles before and after the character give its left and right edges, in the
  // viewport's coordinates. Both must lie on one screen line for the middle to fall on the
  // character, so `text` shouldn't start with the last character before a wrap.
  const QRect before = window->RichEdit1->cursorRect(cursor);
  cursor.movePosition(QTextCursor::NextCharacter);
  const QRect after = window->RichEdit1->cursorRect(cursor);
  window->LocateMouse(QPoint((before.left() + after.left()) / 2, before.center().y()));
}

// Opens the first post, for editing or read-only, and runs `check` in its window. What `check`
// changed is thrown away afterwards, so a test that wants its edits in the file has to save them
// itself.
void Open(TProgram& program, bool edit, std::function<void(TForm2*)> check) {
  program.form.List().SelectRow(0);
  // The handler is set before the click below, as the window it works in is the one that click
  // opens.
  WhenModalOpens([check = std::move(check)](QWidget* modal) {
    auto* window = qobject_cast<TForm2*>(modal);
    QVERIFY(window != nullptr);
    check(window);
    // The find box goes first: while it is shown, the window's Close button closes the find box
    // and leaves the window open.
    if (window->FindBox->isVisible())
      window->FindBox->close();
    // With the document marked unmodified and Save disabled, Close meets no unsaved edit.
    window->RichEdit1->document()->setModified(false);
    window->SetSaveEnabled(false);
    window->sbClose->click();
  });
  if (edit) {
    program.form.Commands().piEditClick();
  } else {
    program.form.Commands().sbViewFileClick();
  }
}

// Plays a drag as Qt delivers it: the enter event first, which the target must accept, and only
// then the drop. Both go to the viewport, the widget of a text edit that the mouse is really over.
// sendEvent returns when the event has been handled, so the events and the mime data can live on
// the stack.
void Drop(TForm2* window, const QString& path, Qt::KeyboardModifiers modifiers) {
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(path)});
  QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, modifiers);
  QWidget* viewport = window->RichEdit1->viewport();
  QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, modifiers);
  QApplication::sendEvent(viewport, &enter);
  QVERIFY(enter.isAccepted());
  QApplication::sendEvent(viewport, &drop);
  QVERIFY(drop.isAccepted());
}

}  // namespace

// Each test writes its files first and then builds its own TProgram on them, so none depends on
// what another left in a folder. The folder is declared before the program and so is destroyed
// after it.
class TPostCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void droppedFilesAreAttachedOrWrittenAsPaths() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder, "x\r\n");
    // QImage::save makes no folders, so this empty file is written first to have Source there; the
    // picture then takes its place.
    folder.Write("Source/shot.png", "");
    QImage(40, 30, QImage::Format_RGB32)
        .save(QString::fromStdString(folder.FilePath("Source/shot.png")));
    folder.Write("Source/notes here.txt", "plain");
    folder.Write("Source/sub/inside.txt", "x");
    const QString source = QString::fromStdString(folder.FilePath("Source/"));
    TProgram program;
    // Open isn't used here: the window comes from the New command, and this test needs its edits
    // saved, not dropped.
    WhenModalOpens([&](QWidget* modal) {
      auto* window = qobject_cast<TForm2*>(modal);
      // Three cases: a picture without a key is copied and gets a marker, a folder without a key
      // is written as its path, and a file dropped with Ctrl is written as its path too.
      Drop(window, source + "shot.png", Qt::NoModifier);
      Drop(window, source + "sub", Qt::NoModifier);
      Drop(window, source + "notes here.txt", Qt::ControlModifier);
      const QString text = DocumentText(window);
      QVERIFY(window->sbSave->isEnabled());
      // A new post's attachments carry the name it will get.
      const QStringList attached =
          QDir(QString::fromStdString(folder.FilePath("Posts/Attach"))).entryList(QDir::Files);
      // One file only: neither the folder nor the Ctrl drop has copied anything. The new post
      // isn't saved yet, but the copy already carries 0042, the number after the 0041 in the
      // index.
      QCOMPARE(attached.size(), 1);
      QVERIFY(attached[0].startsWith("tip_0042_") && attached[0].endsWith(".png"));
      QCOMPARE(folder.Read("Posts/Attach/" + attached[0].toStdString()),
               folder.Read("Source/shot.png"));
      // Each drop puts a line break before and after what it inserts, so two drops in a row leave
      // an empty line between them. The picture character stands directly before its marker.
      const QString expected = QString("\n") + QChar::ObjectReplacementCharacter + "[at:\"" +
                               attached[0] + "\"]\n\n" + source + "sub\n\n" + source +
                               "notes here.txt\n";
      QCOMPARE(text, expected);
      window->edTopic->setText("Dropped");
      window->sbSave->click();
      window->sbClose->click();
    });
    program.form.Commands().sbNewClick();
    // The picture is never written: the post holds the marker text.
    const std::string saved = folder.Read("Posts/tip_0042.txt");
    // rfind from position 0 can only match at the start, so this tests how the file begins. The
    // editor's line break has become CR LF, and the marker follows it with no picture character
    // between.
    QVERIFY(saved.rfind("\r\n[at:\"tip_0042_", 0) == 0);
    // These bytes are U+FFFC in UTF-8. The '?' looked for next is what a conversion commonly
    // writes for a character that the target encoding lacks.
    QVERIFY(saved.find("\xEF\xBF\xBC") == std::string::npos);
    QVERIFY(saved.find('?') == std::string::npos);
  }

  void theContextMenuIsEnabledByWhatItCanDo() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder, "see http://h.org/b/tip_0041.htm and /tmp/f.txt or http://h.org/a\r\n");
    TProgram program;
    program.frontEnd.clipboard = "clip";
    // With a selection, Cut and Undo are enabled even in a read-only window. Paste is not,
    // although there is text to paste, and neither is setting the title.
    Open(program, false, [](TForm2* window) {  // read-only
      SelectText(window, "see");
      window->PreparePopupMenu();
      QVERIFY(window->pnCopy->isEnabled() && window->pnCut->isEnabled());
      QVERIFY(!window->pnSetTopic->isEnabled());
      QVERIFY(!window->pnPaste->isEnabled());
      QVERIFY(window->pnSelectAll->isEnabled() && window->mnUndo->isEnabled());
    });
    Open(program, true, [&program](TForm2* window) {
      // No selection and the pointer on a plain word: Copy, Cut, setting the title and Open are
      // off, and Paste is on because of the "clip" set above.
      Select(window, 0, 0);
      PointAt(window, "see");
      window->PreparePopupMenu();
      QVERIFY(!window->pnCopy->isEnabled() && !window->pnCut->isEnabled());
      QVERIFY(!window->pnSetTopic->isEnabled());
      QVERIFY(window->pnPaste->isEnabled());
      QVERIFY(!window->pnOpenFile->isEnabled());
      // The menu goes by where the pointer was last located, so PointAt comes before each
      // PreparePopupMenu that is to see a new place.
      PointAt(window, "/tmp/f.txt");
      window->PreparePopupMenu();
      QVERIFY(window->pnOpenFile->isEnabled());
      // This address ends in "a", which is no listed post, so Open stays off. The search for the
      // whole string skips the first address, which goes on with "b" at that place.
      PointAt(window, "http://h.org/a");
      window->PreparePopupMenu();
      QVERIFY(!window->pnOpenFile->isEnabled());
      program.frontEnd.clipboard.clear();
      window->PreparePopupMenu();
      QVERIFY(!window->pnPaste->isEnabled());
      // A web address ending in a listed post's file name opens that post read-only.
      PointAt(window, "http://h.org/b");
      window->PreparePopupMenu();
      QVERIFY(window->pnOpenFile->isEnabled());
      // The extension doesn't have to match: tip_0041.htm leads to tip_0041.txt. The post opens in
      // this same window, which turns from editing to read-only, so the checks go on using
      // `window`.
      window->pnOpenFileClick();
      QCOMPARE(window->windowTitle(), QString("View Post"));
      QVERIFY(window->RichEdit1->isReadOnly());
      QVERIFY(window->edTopic->text().endsWith("/Posts/tip_0041.txt"));
    });
  }

  void indentAndOutdentAreOneUndoableEdit() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder, "one\r\n   two\r\nthree\r\n");
    TProgram program;
    Open(program, true, [&program](TForm2* window) {
      Select(window, 0, 11);  // "one\n   two\n"
      window->mnMoveRightClick();
      // Each selected line gets two spaces in front. The line end that closes the selection is not
      // put back, so "two" runs into "three".
      QCOMPARE(DocumentText(window), QString("  one\n     twothree\n"));
      QVERIFY(window->sbSave->isEnabled());
      window->RichEdit1->undo();
      QCOMPARE(DocumentText(window), QString("one\n   two\nthree\n"));
      // A single undo has restored the text and nothing is left to undo, which shows that the
      // indent was one step however many lines it changed.
      QVERIFY(!window->RichEdit1->document()->isUndoAvailable());
      // Ten characters, "one\n   two", without the last line end this time. Outdent takes up to
      // two spaces from a line: "one" has none to give, and "   two" keeps one.
      Select(window, 0, 10);
      window->mnMoveLeftClick();
      QCOMPARE(DocumentText(window), QString("one\n two\nthree\n"));
      Select(window, 3, 3);
      window->mnMoveLeftClick();
      // The list holds one message, so the two moves with a selection above have shown none.
      QCOMPARE(program.frontEnd.EventsStartingWith("info: "),
               std::vector<std::string>({"info: Nothing selected."}));
    });
  }

  void theAnswerMarkerIsInsertedRedAndUndoneInOneStep() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder, "x \r\n");
    TProgram program;
    Open(program, true, [](TForm2* window) {
      Select(window, 2, 2);
      window->mnAnswerClick();
      QCOMPARE(DocumentText(window), QString("x Accepted Answer\n"));
      QTextCursor cursor(window->RichEdit1->document());
      // charFormat describes the character before the cursor. Position 5 is therefore the second
      // "c" of "Accepted", which starts at 2, well inside the marker.
      cursor.setPosition(5);
      QCOMPARE(cursor.charFormat().foreground().color(), QColor(255, 0, 0));
      QVERIFY(window->sbSave->isEnabled());
      // One undo has to take back both the text and its colour.
      window->RichEdit1->undo();
      QCOMPARE(DocumentText(window), QString("x \n"));
      // Written against a letter it is no whole word and stays uncoloured.
      Select(window, 1, 1);
      window->mnAnswerClick();
      QCOMPARE(DocumentText(window), QString("xAccepted Answer \n"));
      // The marker now starts at 1, so the character before position 5 is its "e".
      cursor.setPosition(5);
      QVERIFY(cursor.charFormat().foreground().color() != QColor(255, 0, 0));
    });
  }

  void setAsTitleAndCopyAll() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder, "first\r\nsecond\r\n");
    TProgram program;
    Open(program, true, [](TForm2* window) {
      // Positions 3 to 9 of "first\nsecond\n" hold "st\nsec"; the line break becomes a space in
      // the title.
      Select(window, 3, 9);
      window->pnSetTopicClick();
      QCOMPARE(window->edTopic->text(), QString("st sec"));  // one line
      QVERIFY(!window->RichEdit1->textCursor().hasSelection());
      QVERIFY(window->sbSave->isEnabled());
      // Copy All takes the whole text without leaving it selected, as the check after the
      // clipboard's shows.
      window->pnCopyAllClick();
      QCOMPARE(QApplication::clipboard()->text(), QString("first\nsecond\n"));
      QVERIFY(!window->RichEdit1->textCursor().hasSelection());
    });
  }

  // Tab from the title goes to the text, then to Save and Close; the picture buttons of the
  // title row come last.
  void tabGoesFromTheTitleToTheTextThenTheButtons() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder, "some text\r\n");
    TProgram program;
    Open(program, true, [](TForm2* window) {
      std::vector<QString> order;
      // The focus chain is a ring that also holds widgets Tab passes over, hence the filter on
      // TabFocus. The walk ends when it is back at the title or has 20 names.
      for (QWidget* at = window->edTopic->nextInFocusChain();
           at != window->edTopic && order.size() < 20; at = at->nextInFocusChain()) {
        if (at->focusPolicy() & Qt::TabFocus)
          order.push_back(at->objectName());
      }
      const std::vector<QString> expected = {"RichEdit1", "sbSave", "sbClose", "sbFind",
                                             "sbWordWrap"};
      // Checked before the first five are taken, as begin() + 5 would otherwise run past the end
      // of a shorter list.
      QVERIFY(order.size() >= expected.size());
      QCOMPARE(std::vector<QString>(order.begin(), order.begin() + 5), expected);
    });
  }

  // Enter in the find box finds the next match, every time, and never edits the post.
  void enterInTheFindBoxFindsAndNeverEdits() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder, "one word, two word, three word\r\n");
    TProgram program;
    Open(program, true, [](TForm2* window) {
      window->sbFindClick();
      // Waits for the find box to show, rather than looking once.
      QTRY_VERIFY(window->FindBox->isVisible());
      window->FindBox->FindDialogText->setFocus();
      window->FindBox->FindDialogText->setText("word");
      const QString before = DocumentText(window);
      std::vector<int> found;
      for (int press = 0; press < 3; ++press) {
        // Typed into the find box: to the control that has the focus in it.
        QWidget* focused = window->FindBox->focusWidget();
        QCOMPARE(focused, window->FindBox->FindDialogText);
        QTest::keyClick(focused, Qt::Key_Return);
        found.push_back(window->RichEdit1->textCursor().selectionStart());
        // The post window is not brought forward: the next Enter goes to the find box too.
        QVERIFY(QApplication::activeWindow() != window);
        // The match just found is selected in the post, so an Enter that reached the editor would
        // replace it with a line break.
        QVERIFY(!window->RichEdit1->hasFocus());
      }
      // In "one word, two word, three word" the matches start at 4, 14 and 26: each Enter goes on
      // from the match before.
      QCOMPARE(found, (std::vector<int>{4, 14, 26}));
      QCOMPARE(DocumentText(window), before);
      QVERIFY(!window->sbSave->isEnabled());
    });
  }

  void theFindBoxSearchesOnAndStartsOver() {
    TKnowledgeBaseFolder folder;
    std::string post = "alpha beta Alpha\r\n";
    // Enough lines to put the last match below what the window shows, so that finding it has to
    // scroll.
    for (int i = 0; i < 120; ++i)
      post += "filler line\r\n";
    post += "last alpha\r\n";
    WriteGroup(folder, post);
    TProgram program;
    Open(program, true, [&program](TForm2* window) {
      // F3 before anything was searched opens the find box.
      QTest::keyClick(window->RichEdit1, Qt::Key_F3);
      QVERIFY(window->FindBox->isVisible());
      QVERIFY(!window->FindBox->isModal());
      QVERIFY(window->FindBox->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
      window->FindBox->FindDialogText->setText("   ");
      window->FindBox->btFindNext->click();  // blank: nothing happens
      // The blank text isn't remembered as a search either.
      QVERIFY(window->LastFindText().isEmpty());

      window->FindBox->FindDialogText->setText("ALPHA");
      // Takes the cursor anew at each call, as textCursor() returns a copy that doesn't follow
      // later searches.
      const auto selected = [window] {
        const QTextCursor cursor = window->RichEdit1->textCursor();
        return std::make_pair(cursor.selectionStart(), cursor.selectionEnd());
      };
      window->FindBox->btFindNext->click();
      QCOMPARE(selected(), std::make_pair(0, 5));
      window->FindBox->btFindNext->click();
      // The capital A of "Alpha" and the search for "ALPHA" show that case is ignored. This match
      // is on the first line, in view already, so the scroll bar stays at 0.
      QCOMPARE(selected(), std::make_pair(11, 16));
      QCOMPARE(window->RichEdit1->verticalScrollBar()->value(), 0);
      QTest::keyClick(window->RichEdit1, Qt::Key_F3);  // F3 searches again
      // lastIndexOf does heed case, but the last line's "alpha" is written in small letters, so
      // this is the third match.
      const int last = DocumentText(window).lastIndexOf("alpha");
      QCOMPARE(selected(), std::make_pair(last, last + 5));
      QVERIFY(window->RichEdit1->verticalScrollBar()->value() > 0);  // its line at the top
      // Past the last match the search only reports its end; the click after that starts from the
      // top.
      window->FindBox->btFindNext->click();
      QCOMPARE(program.frontEnd.EventsStartingWith("info: "),
               std::vector<std::string>({"info: Find finished!"}));
      QVERIFY(window->FindBox->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
      window->FindBox->btFindNext->click();  // starts over at the top
      QCOMPARE(selected(), std::make_pair(0, 5));

      // The selection becomes the find text; the caret goes to the start.
      SelectText(window, " beta ");
      window->sbFindClick();
      QCOMPARE(window->FindBox->FindDialogText->text(), QString("beta"));
      QCOMPARE(selected(), std::make_pair(0, 0));

      // Close while the find box is shown closes the find box only.
      window->sbClose->click();
      QVERIFY(!window->FindBox->isVisible());
      QVERIFY(window->isVisible());
      QTest::keyClick(window->RichEdit1, Qt::Key_F, Qt::ControlModifier);
      QVERIFY(window->FindBox->isVisible());
      // Escape is sent to the find box's text field and closes that box alone.
      QTest::keyClick(window->FindBox->FindDialogText, Qt::Key_Escape);
      QVERIFY(!window->FindBox->isVisible());
      QVERIFY(window->isVisible());
    });
  }
};

QTEST_MAIN(TPostCommandsTest)
#include "post_commands_test.moc"
