// The post window driven through the main window's commands: its modes, change tracking,
// saving through the core, the closing question, word wrap and its placement.
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>
#include <map>

#include "postwindow/post_editor.h"
#include "postwindow/post_window.h"
#include "support/character_table.h"
#include "window_test_support.h"

using brindle::postwindow::TForm2;
using brindle::test::TKnowledgeBaseFolder;
using brindle::test::TProgram;
using brindle::test::WhenModalOpens;

namespace {

// The base state of the tests: one group, one listed post. The post's text ends with a line end,
// so text typed at its end starts a third line. Its number 41 makes tip_0042 the name expected for
// the next new post.
void WriteGroup(const TKnowledgeBaseFolder& folder) {
  folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Notes", "Posts"));
  folder.Write("Posts/Index.txt", "tip_0041 : Old title\r\n");
  folder.Write("Posts/tip_0041.txt", "first line\r\nsecond line\r\n");
}

// qobject_cast gives null for a modal window of another class, and the result is passed on as
// null. The warning puts that cause in the test log.
TForm2* PostWindowOf(QWidget* modal) {
  auto* window = qobject_cast<TForm2*>(modal);
  if (window == nullptr)
    qWarning("the modal window is not the post window");
  return window;
}

// Inserts through the cursor, so the text already in the editor stays and the document sees an
// edit. setPlainText would replace the text and clear the undo history.
void TypeAtEnd(QPlainTextEdit* editor, const QString& text) {
  editor->moveCursor(QTextCursor::End);
  editor->insertPlainText(text);
}

// Opens the selected post for editing, marks title and text changed without changing them,
// saves and closes.
void OpenAndSaveUnchanged(TProgram& program) {
  // The handler is set before the command, because the command opens the window modally and comes
  // back once it is closed. The handler therefore has to close the window itself.
  WhenModalOpens([](QWidget* modal) {
    TForm2* window = PostWindowOf(modal);
    const QString title = window->edTopic->text();
    // QLineEdit reports a change only when the text differs, so the title goes to another value
    // and back. Setting the same title at once would signal nothing.
    window->edTopic->setText(title + "x");
    window->edTopic->setText(title);
    TypeAtEnd(window->RichEdit1, "x");
    // textCursor() returns a copy, but deleting through it edits the document, and the "x" just
    // typed goes away again. The text is what it was, reached through two edits.
    window->RichEdit1->textCursor().deletePreviousChar();
    window->sbSave->click();
    QVERIFY(!window->sbSave->isEnabled());
    window->sbClose->click();
  });
  program.form.Commands().piEditClick();
}

// Every file below `folder`, by its path relative to it, with its bytes.
std::map<QString, QByteArray> FilesBelow(const std::string& folder) {
  // Sorted by relative path, so two snapshots of a folder can be compared by name and by size. A
  // file that cannot be opened gets no entry.
  std::map<QString, QByteArray> files;
  const QDir root(QString::fromStdString(folder));
  // Without QDir::Hidden, names starting with a dot would be skipped on Unix systems, and a file
  // such as the write lock's would not show in the comparison.
  QDirIterator it(root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    if (file.open(QIODevice::ReadOnly))
      files[root.relativeFilePath(file.fileName())] = file.readAll();
  }
  return files;
}

// A GBK group: every two-byte code of GBK's layout, Chinese beside digits and letters, and
// bytes GBK does not define.
std::string GbkGroupPost(int which) {
  std::string text;
  if (which == 0) {
    // 126 lead bytes times 190 trail bytes (0x40 to 0xFE without 0x7F) give 23940 codes. Each lead
    // byte has a line of its own, 380 bytes and a CR LF.
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        if (trail != 0x7F)
          text += {static_cast<char>(lead), static_cast<char>(trail)};
      }
      text += "\r\n";
    }
  } else if (which == 1) {
    // The literal is cut before the digits because a hex escape takes all hex digits that follow:
    // "\xE2" directly before "1" would be read as one escape \xE21.
    text =
        "\xCA\xFD\xBE\xDD\xBF\xE2"
        "1\xC1\xAC\xBD\xD3\xB3\xD8"
        "2 Form1.Create(nil);\r\n"
        "\xA3\xC1\xA3\xB1 \xA1\xF9 \xAA\xA1\r\n";
  } else {
    // Broken sequences: single bytes, lead bytes followed by digits, which GBK does not use as
    // second bytes, and a lead byte right before the CR LF. A decoder that took the CR as the
    // second half of that last one would damage the line end.
    text = "\x80 \xFF \x81\x30 \x39\x81\x39 end \xD6\r\n";
  }
  return text;
}

}  // namespace

// Qt Test runs each private slot as a test. A test writes its files before it builds TProgram, and
// declares the folder first so that it outlives the program. Checks inside a handler look at the
// open window, checks after the command look at what was left on disk and at the events the front
// end recorded. A failing check in a handler returns from the lambda, not from the test.
class TPostWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // An imported post whose title is over the limit saves its changed text; the title stays.
  void aLongImportedTitleDoesNotBlockSaving() {
    TKnowledgeBaseFolder folder;
    // 130 characters, and the title field is not touched below: the text alone is changed and
    // saved.
    const std::string title(130, 't');
    folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Notes", "Posts"));
    folder.Write("Posts/Index.txt", "tip_0041 : " + title + "\r\n");
    folder.Write("Posts/tip_0041.txt", "text\r\n");
    TProgram program;
    program.form.List().SelectRow(0);
    WhenModalOpens([](QWidget* modal) {
      TForm2* window = PostWindowOf(modal);
      TypeAtEnd(window->RichEdit1, "more");
      window->sbSave->click();
      QVERIFY(!window->sbSave->isEnabled());
      window->sbClose->click();
    });
    program.form.Commands().piEditClick();
    QVERIFY(folder.Read("Posts/tip_0041.txt").find("more") != std::string::npos);
    // The whole title is still there, neither cut to the limit nor dropped.
    QCOMPARE(folder.Read("Posts/Index.txt"), "tip_0041 : " + title + "\r\n");
    // Told once over opening, saving and closing, not again at each step.
    QCOMPARE(program.frontEnd.EventsStartingWith("info: The title of this post is longer").size(),
             size_t{1});
  }

  void aNewPostIsSavedEditedAndListed() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;

    WhenModalOpens([](QWidget* modal) {
      TForm2* window = PostWindowOf(modal);
      QCOMPARE(window->windowTitle(), QString("Add new post"));
      QVERIFY(window->sbSave->isVisible() && !window->sbSave->isEnabled());
      // The blanks around the title are typed on purpose: the index and the list below show "New
      // title" without them.
      window->edTopic->setText("  New title ");
      QVERIFY(window->sbSave->isEnabled());
      window->RichEdit1->setPlainText("Hello\nWorld");
      window->sbSave->click();
      QVERIFY(!window->sbSave->isEnabled());
      QVERIFY(window->StatusBar1->text().startsWith("  New file has been saved to "));
      // The first save turns the window from adding to editing. Without that switch the second
      // save below would look for a free name again and make tip_0043.
      QCOMPARE(window->TopicIndex(), 1);  // now an existing post
      QCOMPARE(window->windowTitle(), QString("Edit Post"));
      QVERIFY(QString::fromStdString(window->PostFileName()).endsWith("/tip_0042.txt"));
      // A second save writes the same file again; it takes no new name.
      TypeAtEnd(window->RichEdit1, "!");
      window->sbSave->click();
      window->sbClose->click();
    });
    program.form.Commands().sbNewClick();

    // The "!" follows "World" directly, so the first save gave the file its last line end without
    // adding one to the editor. Had the editor got it too, the file would read Hello, World and
    // "!" on three lines.
    QCOMPARE(folder.Read("Posts/tip_0042.txt"), std::string("Hello\r\nWorld!\r\n"));
    QVERIFY(!folder.Exists("Posts/tip_0043.txt"));
    // The new post goes in front of the older one, which is why row 0 is selected next.
    QCOMPARE(folder.Read("Posts/Index.txt"),
             std::string("tip_0042 : New title\r\ntip_0041 : Old title\r\n"));
    QCOMPARE(program.Titles(), QStringList({"New title", "Old title"}));

    // Editing the title only rewrites the index, not the body.
    program.form.List().SelectRow(0);
    WhenModalOpens([](QWidget* modal) {
      TForm2* window = PostWindowOf(modal);
      QCOMPARE(window->windowTitle(), QString("Edit Post"));
      QCOMPARE(window->edTopic->text(), QString("New title"));
      // Read from the file this time, the text does end with a line break: the CR LF that saving
      // added.
      QCOMPARE(window->RichEdit1->toPlainText(), QString("Hello\nWorld!\n"));
      QVERIFY(!window->sbSave->isEnabled());
      window->edTopic->setText("Renamed");
      window->sbSave->click();
      QVERIFY(window->StatusBar1->text().startsWith("  File saved. "));
      window->sbClose->click();
    });
    program.form.Commands().piEditClick();
    QCOMPARE(folder.Read("Posts/tip_0042.txt"), std::string("Hello\r\nWorld!\r\n"));
    QCOMPARE(folder.Read("Posts/Index.txt"),
             std::string("tip_0042 : Renamed\r\ntip_0041 : Old title\r\n"));
    QCOMPARE(program.Titles(), QStringList({"Renamed", "Old title"}));
  }

  // A save that fails keeps the user's text in the window, still to be saved; once the
  // failure is gone, saving again asks nothing: the failed save changed nothing it compares.
  void aFailedSaveKeepsTheTextAndSavingAgainAsksNothing() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    program.form.List().SelectRow(0);
    WhenModalOpens([&folder](QWidget* modal) {
      TForm2* window = PostWindowOf(modal);
      window->edTopic->setText("New title");
      TypeAtEnd(window->RichEdit1, "third line");
      // The post is written, its list cannot be: a folder stands in its place.
      const QString index = QString::fromStdString(folder.FilePath("Posts/Index.txt"));
      // The file has to go first, since mkdir fails where the name is taken. A folder of that name
      // then makes writing the list fail.
      QVERIFY(QFile::remove(index) && QDir().mkdir(index));
      // The Save button's handler itself: the program reports what it throws (its general
      // error report), which a click in a test would carry through Qt's signal delivery.
      bool failed = false;
      try {
        // Any exception other than EFileError is not caught here and fails the test.
        window->sbSaveClick();
      } catch (const brindle::EFileError&) {
        failed = true;
      }
      QVERIFY(failed);
      // The failure must not count as saved: the button stays enabled and both fields keep what
      // was typed, although the post's own file is already written.
      QVERIFY(window->sbSave->isEnabled());
      QCOMPARE(window->edTopic->text(), QString("New title"));
      QVERIFY(window->RichEdit1->toPlainText().endsWith("third line"));

      QVERIFY(QDir().rmdir(index));
      // The list comes back with the bytes it had at opening, so the second save finds it as the
      // window knew it.
      folder.Write("Posts/Index.txt", "tip_0041 : Old title\r\n");
      window->sbSave->click();
      QVERIFY(!window->sbSave->isEnabled());
      window->sbClose->click();
    });
    program.form.Commands().piEditClick();
    QCOMPARE(folder.Read("Posts/Index.txt"), std::string("tip_0041 : New title\r\n"));
    QCOMPARE(folder.Read("Posts/tip_0041.txt"),
             std::string("first line\r\nsecond line\r\nthird line\r\n"));
    // Two kinds of event are looked for, because the front end records questions with several
    // buttons as "choice:" and yes/no questions as "question:".
    QVERIFY(program.frontEnd.EventsStartingWith("choice:").empty());
    QVERIFY(program.frontEnd.EventsStartingWith("question:").empty());
  }

  // Every opening starts clean: no status left from the post before, and the keyboard in the
  // field where typing belongs. Ctrl+S saves.
  void eachOpeningClearsTheStatusAndFocusesWhereTypingGoes() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    WhenModalOpens([](QWidget* modal) {
      TForm2* window = PostWindowOf(modal);
      QVERIFY(window->focusWidget() == window->edTopic);
      window->edTopic->setText("Saved first");
      // A shortcut reaches a window only while it is the active one. Activation may take a while,
      // so the next line waits for it before Ctrl+S is sent.
      window->activateWindow();
      QTRY_COMPARE(QApplication::activeWindow(), window);
      QTest::keyClick(window->edTopic, Qt::Key_S, Qt::ControlModifier);
      QVERIFY(window->StatusBar1->text().startsWith("  New file has been saved to "));
      window->sbClose->click();
    });
    program.form.Commands().sbNewClick();

    using Open = void (brindle::app::TMainCommands::*)();
    // The same checks run for viewing and for editing. The casts give both entries the one member
    // pointer type the loop calls through.
    for (const Open open : {static_cast<Open>(&brindle::app::TMainCommands::sbViewFileClick),
                            static_cast<Open>(&brindle::app::TMainCommands::piEditClick)}) {
      // The post saved above stands in row 0, so row 1 is tip_0041.
      program.form.List().SelectRow(1);
      QString status;
      QWidget* focused = nullptr;
      TForm2* shown = nullptr;
      WhenModalOpens([&](QWidget* modal) {
        // The pointer is read again after the window was closed, which relies on the window being
        // hidden then and not deleted.
        shown = PostWindowOf(modal);
        status = shown->StatusBar1->text().trimmed();
        focused = shown->focusWidget();
        shown->sbClose->click();
      });
      (program.form.Commands().*open)();
      QVERIFY(shown != nullptr);
      QCOMPARE(status, QString());
      QVERIFY(focused == shown->RichEdit1);
    }
  }

  // Closing an unsaved post asks Save / Don't Save / Cancel: Cancel keeps the window and its
  // text, Don't Save closes without writing, Save writes the post and closes.
  void closingAnUnsavedPostAsks_data() {
    // The answer is the position of the chosen button: 0 for Save, 1 for Don't Save, and -1 for
    // Cancel.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("written");
    QTest::newRow("Cancel") << -1 << false << false;
    QTest::newRow("Save") << 0 << true << true;
    QTest::newRow("Don't Save") << 1 << true << false;
  }
  void closingAnUnsavedPostAsks() {
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(bool, written);
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    // One answer is queued, and the check below expects exactly one question.
    program.frontEnd.choices = {answer};
    bool stayedOpen = false;
    WhenModalOpens([&stayedOpen](QWidget* modal) {
      TForm2* window = PostWindowOf(modal);
      window->edTopic->setText("Unsaved");
      TypeAtEnd(window->RichEdit1, "unsaved");
      QTest::keyClick(window->RichEdit1, Qt::Key_Escape);
      // keyClick returns when the key has been handled, question and answer included, so this
      // reads the state right after the answer. For Cancel it must be true, for the other two the
      // window is already hidden.
      stayedOpen = window->isVisible() && window->RichEdit1->toPlainText() == "unsaved";
    });
    program.form.Commands().sbNewClick();
    QCOMPARE(stayedOpen, !closed);
    QCOMPARE(program.frontEnd.EventsStartingWith("choice: "),
             std::vector<std::string>(
                 {"choice: Post did not saved, close anyway? -> " + std::to_string(answer)}));
    // With Save the new post gets the number after tip_0041; with the other answers no file of
    // that name may appear.
    QCOMPARE(folder.Exists("Posts/tip_0042.txt"), written);
    if (written)
      QCOMPARE(folder.Read("Posts/tip_0042.txt"), std::string("unsaved\r\n"));
  }

  void closingWithoutChangesAsksNothing() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    program.form.List().SelectRow(0);
    WhenModalOpens([](QWidget* modal) {
      TForm2* window = PostWindowOf(modal);
      window->sbWordWrapClick();  // switching the wrap is no change of the text
      // One switch ends with the wrap off, so this also checks that the window opened with it on.
      QVERIFY(!window->sbWordWrap->isChecked());
      QVERIFY(!window->sbSave->isEnabled());
      window->sbClose->click();
    });
    program.form.Commands().piEditClick();
    QVERIFY(program.frontEnd.EventsStartingWith("question: ").empty());
    QVERIFY(!program.form.PostWindow().isVisible());
  }

  void viewIsReadOnlyAndPlacedOverTheMainWindow() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    program.form.setGeometry(100, 80, 800, 600);
    program.form.List().SelectRow(0);
    WhenModalOpens([&program](QWidget* modal) {
      TForm2* window = PostWindowOf(modal);
      QCOMPARE(window->windowTitle(), QString("View Post"));
      QVERIFY(window->RichEdit1->isReadOnly());
      QVERIFY(window->edTopic->isReadOnly());
      QVERIFY(!window->sbSave->isVisible());
      QCOMPARE(window->RichEdit1->toPlainText(), QString("first line\nsecond line\n"));
      const QRect main = program.form.geometry();
      // With the main window at 100, 80 and 800 x 600, this is 116, 122 and 768 x 542: 16 pixels
      // free at the left, right and bottom, 42 at the top. The numbers are taken from the form's
      // present geometry because a window system may place it elsewhere than asked.
      QCOMPARE(window->geometry(),
               QRect(main.left() + 16, main.top() + 42, main.width() - 32, main.height() - 58));
      // Escape closes a viewed post directly, as nothing in it can be unsaved.
      QTest::keyClick(window->RichEdit1, Qt::Key_Escape);
    });
    program.form.Commands().sbViewFileClick();
    QVERIFY(program.frontEnd.EventsStartingWith("question: ").empty());
    QCOMPARE(program.frontEnd.EventsStartingWith("status: showing modal...").size(), size_t(1));
  }

  void viewingAMissingFileSaysSoAndOpensNothing() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    // The list does not keep the file's order: tip_0050 is written second here and is shown in row
    // 0.
    folder.Write("Posts/Index.txt", "tip_0041 : Old title\r\ntip_0050 : Gone\r\n");
    TProgram program;
    program.form.List().SelectRow(0);  // tip_0050
    // No handler is set, since no window may open. The command just leaves one message, which
    // names the file.
    program.form.Commands().sbViewFileClick();
    const auto infos = program.frontEnd.EventsStartingWith("info: File does not exist!\r\n");
    QCOMPARE(infos.size(), size_t(1));
    QVERIFY(infos[0].find("tip_0050.txt") != std::string::npos);
  }

  void editingAMissingFileCreatesItOnSave() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    folder.Write("Posts/Index.txt", "tip_0041 : Old title\r\ntip_0050 : Gone\r\n");
    TProgram program;
    program.form.List().SelectRow(0);
    WhenModalOpens([](QWidget* modal) {
      TForm2* window = PostWindowOf(modal);
      QVERIFY(window->RichEdit1->toPlainText().isEmpty());
      TypeAtEnd(window->RichEdit1, "back again");
      window->sbSave->click();
      window->sbClose->click();
    });
    program.form.Commands().piEditClick();
    // Editing gives the same message as viewing but goes on to open an empty window.
    QCOMPARE(program.frontEnd.EventsStartingWith("info: File does not exist!").size(), size_t(1));
    // The post keeps the number it is listed under; the save does not take a new one.
    QCOMPARE(folder.Read("Posts/tip_0050.txt"), std::string("back again\r\n"));
  }

  void aNewPostFromTheClipboardTakesItsFirstLineAsTitle() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    // The leading empty line tests the choice of title: the first line with text is wanted, not
    // the empty one before it.
    program.frontEnd.clipboard = "\nHeading line\nbody text";
    WhenModalOpens([](QWidget* modal) {
      TForm2* window = PostWindowOf(modal);
      QCOMPARE(window->windowTitle(), QString("Add new post"));
      QVERIFY(window->sbSave->isEnabled());
      // The field holds the clipboard's text up to the end of that line, its leading break
      // included. The break is removed on saving, as the list's title shows.
      QCOMPARE(window->edTopic->text(), QString("\nHeading line"));
      window->sbSave->click();
      window->sbClose->click();
    });
    program.form.Commands().sbPasteClick();
    // The text keeps all the clipboard had, the empty first line and the heading included.
    QCOMPARE(folder.Read("Posts/tip_0042.txt"), std::string("\r\nHeading line\r\nbody text\r\n"));
    QCOMPARE(program.Titles().first(), QString("Heading line"));
  }

  void aTitlePastedWithLineBreaksIsSavedOnOneLine() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    WhenModalOpens([](QWidget* modal) {
      TForm2* window = PostWindowOf(modal);
      // Written as it stands, the break would end this post's index line, and the rest would read
      // as an entry for tip_0099.
      window->edTopic->setText("first\r\ntip_0099 : injected\x1a");
      window->RichEdit1->setPlainText("body");
      window->sbSave->click();
      window->sbClose->click();
    });
    program.form.Commands().sbNewClick();
    // CR and LF have each become a blank, hence the two blanks after "first", and the 0x1A at the
    // end is gone. The list has two posts, not three.
    QCOMPARE(folder.Read("Posts/Index.txt"),
             std::string("tip_0042 : first  tip_0099 : injected\r\ntip_0041 : Old title\r\n"));
    QCOMPARE(program.Titles(), QStringList({"first  tip_0099 : injected", "Old title"}));
  }

  // Lines before the answer that wrap into several shown lines count as those.
  void theAcceptedAnswerLineOpensAtTheTop_data() {
    QTest::addColumn<int>("lineLength");
    QTest::newRow("short lines") << 10;
    QTest::newRow("wrapped lines") << 1000;
  }

  void theAcceptedAnswerLineOpensAtTheTop() {
    QFETCH(int, lineLength);
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    std::string body;
    for (int line = 1; line <= 200; ++line) {
      std::string text = "line " + std::to_string(line) + " ";
      while (text.size() < static_cast<size_t>(lineLength))
        text += "word ";
      body += (line == 150 ? std::string("the accepted answer:") : text) + "\r\n";
    }
    body += "Not Accepted Answers here\r\n";
    folder.Write("Posts/tip_0041.txt", body);
    TProgram program;
    program.form.List().SelectRow(0);
    // Stays -1 if the handler does not get as far as reading the line, which the last check then
    // shows.
    int topLine = -1;
    WhenModalOpens([&topLine](QWidget* modal) {
      TForm2* window = PostWindowOf(modal);
      // The scrolling may come after the window is shown, so the test waits for it before reading
      // the top line.
      QTRY_VERIFY(window->RichEdit1->verticalScrollBar()->value() > 0);
      // The point lies a little inside the viewport's corner, past the margin and within the first
      // shown line. Block numbers count text lines from 0, however many shown lines each wraps
      // into.
      topLine = window->RichEdit1->cursorForPosition(QPoint(12, 12)).blockNumber() + 1;
      window->sbClose->click();
    });
    program.form.Commands().piEditClick();
    QCOMPARE(topLine, 150);
  }

  // Whatever is typed comes back as typed: the title in Index.txt and the text in the post
  // file, in GB18030 (GBK's bytes for GBK's characters, the four-byte form for the others).
  void everyCharacterIsSavedAndComesBackAsTyped() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    // Each character makes one new post, so the numbers run on from 42. The name below is built
    // for two digits, which gives room up to tip_0099, 58 characters in all.
    int number = 42;
    for (const brindle::test::TCharacter& typed : brindle::test::kCharacterTable) {
      const QString character = QString::fromStdString(typed.utf8);
      WhenModalOpens([&character](QWidget* modal) {
        TForm2* window = PostWindowOf(modal);
        window->edTopic->setText("Title " + character);
        window->RichEdit1->setPlainText(character + " text " + character);
        window->sbSave->click();
        QVERIFY(!window->sbSave->isEnabled());
        window->sbClose->click();
      });
      program.form.Commands().sbNewClick();
      // The index is searched for the stored bytes with the separator before and the line end
      // after them, so a character cut short or followed by something else does not pass.
      QVERIFY2(folder.Read("Posts/Index.txt").find(" : Title " + typed.stored + "\r\n") !=
                   std::string::npos,
               typed.what);
      QCOMPARE(folder.Read("Posts/tip_00" + std::to_string(number++) + ".txt"),
               typed.stored + " text " + typed.stored + "\r\n");
      // The newest post is in row 0. Opening it again reads title and text back from disk.
      program.form.List().SelectRow(0);
      WhenModalOpens([&character](QWidget* modal) {
        TForm2* window = PostWindowOf(modal);
        QCOMPARE(window->edTopic->text(), "Title " + character);
        QCOMPARE(window->RichEdit1->toPlainText(), character + " text " + character + "\n");
        window->sbClose->click();
      });
      program.form.Commands().piEditClick();
    }
    // The default code page has a code for every Unicode character, so no save has to ask about a
    // loss.
    QVERIFY(program.frontEnd.EventsStartingWith("question: ").empty());
  }

  // A knowledge base kept in GBK names what GBK cannot hold before anything is written: No
  // keeps everything as it was, Yes stores those characters as "?".
  void aGbkKnowledgeBaseAsksBeforeLosingCharacters() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    // The setting is written before the program is built; without it the knowledge base would be
    // kept in GB18030, as in the other tests.
    folder.Write("Setting.ini", "[config]\r\nCodePage=GBK\r\n");
    TProgram program;
    // One answer for each of the two saves below: No first, then Yes.
    program.frontEnd.yesNo = {false, true};
    WhenModalOpens([&folder](QWidget* modal) {
      TForm2* window = PostWindowOf(modal);
      // U+4E2D, which GBK has, and U+1F600, which it lacks. The text is U+D55C, a blank and
      // U+1F600, so two of its three characters cannot be stored.
      window->edTopic->setText(QString::fromUtf8("\xE4\xB8\xAD\xF0\x9F\x98\x80"));
      window->RichEdit1->setPlainText(QString::fromUtf8("\xED\x95\x9C \xF0\x9F\x98\x80"));
      window->sbSave->click();
      // After No the post is still unsaved, and neither the post file nor the list has been
      // touched.
      QVERIFY(window->sbSave->isEnabled());
      QVERIFY(!folder.Exists("Posts/tip_0042.txt"));
      QCOMPARE(folder.Read("Posts/Index.txt"), std::string("tip_0041 : Old title\r\n"));
      window->sbSave->click();
      QVERIFY(!window->sbSave->isEnabled());
      window->sbClose->click();
    });
    program.form.Commands().sbNewClick();
    // One question covers title and text together. U+1F600 stands in both and is named once, in
    // the order of first appearance: the title's character, then U+D55C from the text.
    QCOMPARE(program.frontEnd.EventsStartingWith("question: "),
             std::vector<std::string>(
                 {"question: The code page GBK cannot hold these characters: U+1F600 U+D55C\r\n"
                  "Store each of them as \"?\"? -> no",
                  "question: The code page GBK cannot hold these characters: U+1F600 U+D55C\r\n"
                  "Store each of them as \"?\"? -> yes"}));
    QCOMPARE(folder.Read("Posts/tip_0042.txt"), std::string("? ?\r\n"));
    // 0xD6 0xD0 is U+4E2D in GBK: the character that fits is kept beside the "?" of the one that
    // does not.
    QCOMPARE(folder.Read("Posts/Index.txt"),
             std::string("tip_0042 : \xD6\xD0?\r\ntip_0041 : Old title\r\n"));
  }

  // A knowledge base of GBK texts (the examples, and a group holding every GBK code, Chinese
  // beside digits and bytes GBK does not define) is byte for byte the same after every post
  // was opened and saved.
  void aGbkKnowledgeBaseIsUnchangedBySavingEveryPost() {
    TKnowledgeBaseFolder folder;
    const QString examples = QStringLiteral(BRINDLE_SOURCE_DIR "/examples");
    for (const auto& [name, bytes] : FilesBelow(examples.toStdString()))
      folder.Write(name.toStdString(),
                   std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
    // Added to the examples' own groups. The entry names its folder with a backslash while the
    // files are written with slashes; both must lead to the same place.
    folder.Write("Brindle.ini", folder.Read("Brindle.ini") +
                                    TKnowledgeBaseFolder::Group("\xD6\xD0\xCE\xC4", "Posts\\GBK"));
    std::string index;
    // Counted down, so tip_0003 is listed first and the index has its newest post on top.
    for (int which = 2; which >= 0; --which) {
      const std::string name = "tip_000" + std::to_string(which + 1);
      folder.Write("Posts/GBK/" + name + ".txt", GbkGroupPost(which));
      index += name + " : \xCA\xFD\xBE\xDD" + std::to_string(which) + "\xA3\xC1\r\n";
    }
    folder.Write("Posts/GBK/Index.txt", index);
    // Taken before the program is built, so anything written while it starts would show as a
    // difference too.
    const std::map<QString, QByteArray> before = FilesBelow(folder.Path());

    TProgram program;
    int saved = 0;
    // Groups are numbered from 1, the rows of the list from 0.
    for (int group = 1; group <= program.kb.Catalogue.GroupCount(); ++group) {
      program.form.GroupMenu().GroupItemClick(group);
      for (int row = 0; row < program.kb.TopicList.ViewRowCount(); ++row) {
        program.form.List().SelectRow(row);
        OpenAndSaveUnchanged(program);
        ++saved;
      }
    }
    // Three posts of the GBK group and eleven of the examples. The count proves that the loops
    // reached them all, and has to be raised when an example post is added.
    QCOMPARE(saved, 14);
    std::map<QString, QByteArray> after = FilesBelow(folder.Path());
    after.erase("Setting.ini");    // written at shutdown only; not there before
    after.erase(".brindle-lock");  // the write lock's file, made by the first save
    // Equal sizes rule out added files. Together with the loop below, which looks up each earlier
    // name, this also covers files lost or renamed.
    QCOMPARE(after.size(), before.size());
    for (const auto& [name, bytes] : before)
      QVERIFY2(after[name] == bytes, qPrintable(name));
  }

  void bytesInvalidInTheCodePageSurviveAnEdit() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    // A GBK character (0xC4 0xE3), then bytes GBK does not have: a lead byte before a blank,
    // a lone 0xFF.
    const std::string original = "\xC4\xE3 ok \x81 and \xFF end\r\nline two\r\n";
    folder.Write("Posts/tip_0041.txt", original);
    TProgram program;
    program.form.List().SelectRow(0);
    WhenModalOpens([](QWidget* modal) {
      TForm2* window = PostWindowOf(modal);
      TypeAtEnd(window->RichEdit1, "three");
      window->sbSave->click();
      window->sbClose->click();
    });
    program.form.Commands().piEditClick();
    // The old bytes come back exactly, those without a character included, and the typed line gets
    // a CR LF like the lines before it.
    QCOMPARE(folder.Read("Posts/tip_0041.txt"), original + "three\r\n");
  }
};

// Provides main with a QApplication, which widgets need. As the class is declared in a .cpp file,
// its moc file is included below; Qt Test finds the test slots through the meta object defined
// there.
QTEST_MAIN(TPostWindowTest)
#include "post_window_test.moc"
