// The post window driven through the main window's commands: its modes, change tracking,
// saving through the core, the closing question, word wrap and its placement.
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolButton>

#include "postwindow/post_window.h"
#include "window_test_support.h"

using brindle::postwindow::TForm2;
using brindle::test::TKnowledgeBaseFolder;
using brindle::test::TProgram;
using brindle::test::WhenModalOpens;

namespace {

void WriteGroup(const TKnowledgeBaseFolder& folder) {
  folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Notes", "Posts"));
  folder.Write("Posts/Index.txt", "tip_0041 : Old title\r\n");
  folder.Write("Posts/tip_0041.txt", "first line\r\nsecond line\r\n");
}

TForm2* PostWindowOf(QWidget* modal) {
  auto* window = qobject_cast<TForm2*>(modal);
  if (window == nullptr)
    qWarning("the modal window is not the post window");
  return window;
}

void TypeAtEnd(QTextEdit* editor, const QString& text) {
  editor->moveCursor(QTextCursor::End);
  editor->insertPlainText(text);
}

}  // namespace

class TPostWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void aNewPostIsSavedEditedAndListed() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;

    WhenModalOpens([](QWidget* modal) {
      TForm2* window = PostWindowOf(modal);
      QCOMPARE(window->windowTitle(), QString("Add new post"));
      QVERIFY(window->sbSave->isVisible() && !window->sbSave->isEnabled());
      window->edTopic->setText("  New title ");
      QVERIFY(window->sbSave->isEnabled());
      window->RichEdit1->setPlainText("Hello\nWorld");
      window->sbSave->click();
      QVERIFY(!window->sbSave->isEnabled());
      QVERIFY(window->StatusBar1->text().startsWith("  New file has been saved to "));
      QCOMPARE(window->TopicIndex(), 1);  // now an existing post
      QVERIFY(QString::fromStdString(window->PostFileName()).endsWith("/tip_0042.txt"));
      // A second save writes the same file again; it takes no new name.
      TypeAtEnd(window->RichEdit1, "!");
      window->sbSave->click();
      window->sbClose->click();
    });
    program.form.sbNewClick();

    QCOMPARE(folder.Read("Posts/tip_0042.txt"), std::string("Hello\r\nWorld!\r\n"));
    QVERIFY(!folder.Exists("Posts/tip_0043.txt"));
    QCOMPARE(folder.Read("Posts/Index.txt"),
             std::string("tip_0042 : New title\r\ntip_0041 : Old title\r\n"));
    QCOMPARE(program.Titles(), QStringList({"New title", "Old title"}));

    // Editing the title only rewrites the index, not the body.
    program.form.SelectRow(0);
    WhenModalOpens([](QWidget* modal) {
      TForm2* window = PostWindowOf(modal);
      QCOMPARE(window->windowTitle(), QString("Edit Post"));
      QCOMPARE(window->edTopic->text(), QString("New title"));
      QCOMPARE(window->RichEdit1->toPlainText(), QString("Hello\nWorld!\n"));
      QVERIFY(!window->sbSave->isEnabled());
      window->edTopic->setText("Renamed");
      window->sbSave->click();
      QVERIFY(window->StatusBar1->text().startsWith("  File saved. "));
      window->sbClose->click();
    });
    program.form.piEditClick();
    QCOMPARE(folder.Read("Posts/tip_0042.txt"), std::string("Hello\r\nWorld!\r\n"));
    QCOMPARE(folder.Read("Posts/Index.txt"),
             std::string("tip_0042 : Renamed\r\ntip_0041 : Old title\r\n"));
    QCOMPARE(program.Titles(), QStringList({"Renamed", "Old title"}));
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
      window->activateWindow();
      QTRY_COMPARE(QApplication::activeWindow(), window);
      QTest::keyClick(window->edTopic, Qt::Key_S, Qt::ControlModifier);
      QVERIFY(window->StatusBar1->text().startsWith("  New file has been saved to "));
      window->sbClose->click();
    });
    program.form.sbNewClick();

    using Open = void (brindle::app::TForm1::*)();
    for (const Open open : {static_cast<Open>(&brindle::app::TForm1::sbViewFileClick),
                            static_cast<Open>(&brindle::app::TForm1::piEditClick)}) {
      program.form.SelectRow(1);
      QString status;
      QWidget* focused = nullptr;
      TForm2* shown = nullptr;
      WhenModalOpens([&](QWidget* modal) {
        shown = PostWindowOf(modal);
        status = shown->StatusBar1->text().trimmed();
        focused = shown->focusWidget();
        shown->sbClose->click();
      });
      (program.form.*open)();
      QVERIFY(shown != nullptr);
      QCOMPARE(status, QString());
      QVERIFY(focused == shown->RichEdit1);
    }
  }

  void closingAnUnsavedPostAsks() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    program.frontEnd.yesNo = {false, true};
    bool stayedOpen = false;
    WhenModalOpens([&stayedOpen](QWidget* modal) {
      TForm2* window = PostWindowOf(modal);
      TypeAtEnd(window->RichEdit1, "unsaved");
      window->sbClose->click();  // answered No: the window stays
      stayedOpen = window->isVisible() && window->RichEdit1->toPlainText() == "unsaved";
      QTest::keyClick(window->RichEdit1, Qt::Key_Escape);  // answered Yes
    });
    program.form.sbNewClick();
    QVERIFY(stayedOpen);
    QCOMPARE(program.frontEnd.EventsStartingWith("question: "),
             std::vector<std::string>({"question: Post did not saved, close anyway? -> no",
                                       "question: Post did not saved, close anyway? -> yes"}));
    QVERIFY(!program.form.PostWindow().isVisible());
    QVERIFY(!folder.Exists("Posts/tip_0042.txt"));
  }

  void closingWithoutChangesAsksNothing() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    program.form.SelectRow(0);
    WhenModalOpens([](QWidget* modal) {
      TForm2* window = PostWindowOf(modal);
      window->sbWordWrapClick();  // switching the wrap is no change of the text
      QVERIFY(!window->sbWordWrap->isChecked());
      QVERIFY(!window->sbSave->isEnabled());
      window->sbClose->click();
    });
    program.form.piEditClick();
    QVERIFY(program.frontEnd.EventsStartingWith("question: ").empty());
    QVERIFY(!program.form.PostWindow().isVisible());
  }

  void viewIsReadOnlyAndPlacedOverTheMainWindow() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    program.form.setGeometry(100, 80, 800, 600);
    program.form.SelectRow(0);
    WhenModalOpens([&program](QWidget* modal) {
      TForm2* window = PostWindowOf(modal);
      QCOMPARE(window->windowTitle(), QString("View Post"));
      QVERIFY(window->RichEdit1->isReadOnly());
      QVERIFY(window->edTopic->isReadOnly());
      QVERIFY(!window->sbSave->isVisible());
      QCOMPARE(window->RichEdit1->toPlainText(), QString("first line\nsecond line\n"));
      const QRect main = program.form.geometry();
      QCOMPARE(window->geometry(),
               QRect(main.left() + 16, main.top() + 42, main.width() - 32, main.height() - 58));
      QTest::keyClick(window->RichEdit1, Qt::Key_Escape);
    });
    program.form.sbViewFileClick();
    QVERIFY(program.frontEnd.EventsStartingWith("question: ").empty());
    QCOMPARE(program.frontEnd.EventsStartingWith("status: showing modal...").size(), size_t(1));
  }

  void viewingAMissingFileSaysSoAndOpensNothing() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    folder.Write("Posts/Index.txt", "tip_0041 : Old title\r\ntip_0050 : Gone\r\n");
    TProgram program;
    program.form.SelectRow(0);  // tip_0050
    program.form.sbViewFileClick();
    const auto infos = program.frontEnd.EventsStartingWith("info: File does not exist!\r\n");
    QCOMPARE(infos.size(), size_t(1));
    QVERIFY(infos[0].find("tip_0050.txt") != std::string::npos);
  }

  void editingAMissingFileCreatesItOnSave() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    folder.Write("Posts/Index.txt", "tip_0041 : Old title\r\ntip_0050 : Gone\r\n");
    TProgram program;
    program.form.SelectRow(0);
    WhenModalOpens([](QWidget* modal) {
      TForm2* window = PostWindowOf(modal);
      QVERIFY(window->RichEdit1->toPlainText().isEmpty());
      TypeAtEnd(window->RichEdit1, "back again");
      window->sbSave->click();
      window->sbClose->click();
    });
    program.form.piEditClick();
    QCOMPARE(program.frontEnd.EventsStartingWith("info: File does not exist!").size(), size_t(1));
    QCOMPARE(folder.Read("Posts/tip_0050.txt"), std::string("back again\r\n"));
  }

  void aNewPostFromTheClipboardTakesItsFirstLineAsTitle() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    program.frontEnd.clipboard = "\nHeading line\nbody text";
    WhenModalOpens([](QWidget* modal) {
      TForm2* window = PostWindowOf(modal);
      QCOMPARE(window->windowTitle(), QString("Add new post"));
      QVERIFY(window->sbSave->isEnabled());
      QCOMPARE(window->edTopic->text(), QString("\nHeading line"));
      window->sbSave->click();
      window->sbClose->click();
    });
    program.form.sbPasteClick();
    QCOMPARE(folder.Read("Posts/tip_0042.txt"), std::string("\r\nHeading line\r\nbody text\r\n"));
    QCOMPARE(program.Titles().first(), QString("Heading line"));
  }

  void aTitlePastedWithLineBreaksIsSavedOnOneLine() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    WhenModalOpens([](QWidget* modal) {
      TForm2* window = PostWindowOf(modal);
      window->edTopic->setText("first\r\ntip_0099 : injected\x1a");
      window->RichEdit1->setPlainText("body");
      window->sbSave->click();
      window->sbClose->click();
    });
    program.form.sbNewClick();
    QCOMPARE(folder.Read("Posts/Index.txt"),
             std::string("tip_0042 : first  tip_0099 : injected\r\ntip_0041 : Old title\r\n"));
    QCOMPARE(program.Titles(), QStringList({"first  tip_0099 : injected", "Old title"}));
  }

  void theAcceptedAnswerLineOpensAtTheTop() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    std::string body;
    for (int line = 1; line <= 200; ++line) {
      body += line == 150 ? "the accepted answer:\r\n" : "line " + std::to_string(line) + "\r\n";
    }
    body += "Not Accepted Answers here\r\n";
    folder.Write("Posts/tip_0041.txt", body);
    TProgram program;
    program.form.SelectRow(0);
    int topLine = -1;
    WhenModalOpens([&topLine](QWidget* modal) {
      TForm2* window = PostWindowOf(modal);
      QTRY_VERIFY(window->RichEdit1->verticalScrollBar()->value() > 0);
      topLine = window->RichEdit1->cursorForPosition(QPoint(12, 12)).blockNumber() + 1;
      window->sbClose->click();
    });
    program.form.piEditClick();
    QCOMPARE(topLine, 150);
  }

  void bytesInvalidInTheCodePageSurviveAnEdit() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    // A GBK character (0xC4 0xE3), then bytes GBK does not have: a lead byte before a blank,
    // a lone 0xFF.
    const std::string original = "\xC4\xE3 ok \x81 and \xFF end\r\nline two\r\n";
    folder.Write("Posts/tip_0041.txt", original);
    TProgram program;
    program.form.SelectRow(0);
    WhenModalOpens([](QWidget* modal) {
      TForm2* window = PostWindowOf(modal);
      TypeAtEnd(window->RichEdit1, "three");
      window->sbSave->click();
      window->sbClose->click();
    });
    program.form.piEditClick();
    QCOMPARE(folder.Read("Posts/tip_0041.txt"), original + "three\r\n");
  }
};

QTEST_MAIN(TPostWindowTest)
#include "post_window_test.moc"
