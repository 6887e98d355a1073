// The windows beside other writers of the same knowledge base: brindle-cli adding and
// deleting posts while the main window is open, and the post window saving a post that
// another program changed or deleted since it was opened.
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QProcess>
#include <QToolButton>

#include "catalogue/post_operations.h"
#include "postwindow/post_editor.h"
#include "postwindow/post_window.h"
#include "window_test_support.h"

using brindle::postwindow::TForm2;
using brindle::test::TKnowledgeBaseFolder;
using brindle::test::TProgram;
using brindle::test::WhenModalOpens;

namespace {

// Puts two posts on disk before the program starts. The index runs from newest to oldest, so
// Second is row 0 and First (tip_0001) is row 1, and the next new post gets the number tip_0003.
void WriteGroup(const TKnowledgeBaseFolder& folder) {
  folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Notes", "Posts"));
  folder.Write("Posts/Index.txt", "tip_0002 : Second\r\ntip_0001 : First\r\n");
  folder.Write("Posts/tip_0001.txt", "one\r\n");
  folder.Write("Posts/tip_0002.txt", "two\r\n");
}

// Runs brindle-cli on the folder's knowledge base; its standard output.
QString Cli(const TKnowledgeBaseFolder& folder, const QStringList& args) {
  // The child inherits the system environment, but its data and cache directories are moved into
  // the test folder, so a run leaves the user's own ones alone.
  QProcess cli;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_DATA_HOME", QString::fromStdString(folder.FilePath("data")));
  env.insert("XDG_CACHE_HOME", QString::fromStdString(folder.FilePath("cache")));
  cli.setProcessEnvironment(env);
  cli.start(BRINDLE_CLI_PATH,
            QStringList{"--home", QString::fromStdString(folder.Path()), "--yes"} + args);
  // This blocks without running the window's event loop, so the window can react to the change
  // only later, for instance inside QTRY_COMPARE. A failed run only logs a warning; the test
  // notices it through the checks that follow.
  if (!cli.waitForFinished(30000) || cli.exitCode() != 0)
    qWarning("brindle-cli %s: %s", qPrintable(args.join(' ')), cli.readAllStandardError().data());
  // Trimming drops the line end, so a printed post name can be compared directly.
  return QString::fromUtf8(cli.readAllStandardOutput()).trimmed();
}

// Saves a new post through the core, as the post window's Save does.
void SaveNewPost(TProgram& program, const std::string& title) {
  // Left at its defaults, the open post refers to no existing file, so SavePost creates one. The
  // two Changed flags tell it which fields to write.
  brindle::TOpenPost post;
  brindle::TPostChanges changes;
  changes.Title = title;
  changes.Body = title + "\r\n";
  changes.TitleChanged = changes.BodyChanged = true;
  QVERIFY(brindle::SavePost(program.kb, post, changes).Saved);
}

// Gives null when the modal is some other window, so callers check the result before using it.
TForm2* PostWindowOf(QWidget* modal) {
  return qobject_cast<TForm2*>(modal);
}

}  // namespace

// Each test builds the folder first, then the program on top of it, and then changes the files
// from outside. List changes are awaited with QTRY_COMPARE, which runs events while it retries;
// file contents are read directly, since they are complete once the save or the command has
// returned.
class TOutsideWritersTest : public QObject {
  Q_OBJECT

 private slots:
  void theListKeepsUpWithBrindleCli() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    folder.Write("cli-post.txt", "from the command line\r\n");
    TProgram program;
    QTRY_COMPARE(program.Titles(), QStringList({"Second", "First"}));
    program.form.List().SelectRow(1);  // First

    const QString added = Cli(folder, {"new-post", "--title", "From CLI",
                                       QString::fromStdString(folder.FilePath("cli-post.txt"))});
    QCOMPARE(added, QString("tip_0003"));
    // The new post goes on top, which pushes First from row 1 to row 2; the selection has to
    // follow the post and not the row number.
    QTRY_COMPARE(program.Titles(), QStringList({"From CLI", "Second", "First"}));
    // The selected post stays selected, although its row moved.
    QCOMPARE(program.form.List().TopicView()->selectionModel()->selectedRows().value(0).row(), 2);

    // The window's own save lists its post beside the one brindle-cli added.
    SaveNewPost(program, "From the window");
    // No events are run here between the deletion and the next save, so that save meets an index
    // changed since the window last had a chance to look. It must neither bring tip_0002 back nor
    // lose the line of tip_0003.
    Cli(folder, {"delete-post", "tip_0002"});
    SaveNewPost(program, "Saved again");
    QTRY_COMPARE(program.Titles(),
                 QStringList({"Saved again", "From the window", "From CLI", "First"}));
    // The deleted number is not used again: the saves took 0004 and 0005, and only the tip_0002
    // line is gone.
    QCOMPARE(folder.Read("Posts/Index.txt"),
             std::string("tip_0005 : Saved again\r\ntip_0004 : From the window\r\n"
                         "tip_0003 : From CLI\r\ntip_0001 : First\r\n"));
    QCOMPARE(folder.Read("Posts/tip_0003.txt"), std::string("from the command line\r\n"));
  }

  void aGroupAddedByBrindleCliAppearsInTheMenu() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    Cli(folder, {"add-group", "Later", "Later"});
    QTRY_COMPARE(program.kb.Catalogue.GroupCount(), 2);
    // The window stays on its group.
    QCOMPARE(program.kb.Catalogue.GroupName(), std::string("Notes"));
  }

  // Save after another program changed the post: keep mine, take theirs, or save mine anew.
  void thePostWindowAsksWhenThePostChangedOutside() {
    // choice is the index of the answer given to the question. Files hold CRLF line ends while the
    // editor's text has plain LF, so the same text is spelled differently in fileAfter and
    // editorAfter.
    struct Case {
      int choice;
      std::string fileAfter;
      QString editorAfter;
      bool newPost;
    } cases[] = {
        {0, "one\r\nmine\r\n", "one\nmine\n", false},
        {1, "theirs\r\n", "theirs\n", false},
        {2, "theirs\r\n", "one\nmine\n", true},
    };
    // Each case gets its own folder and program, because a tip_0003 left by one case would spoil
    // the check in the next.
    for (const Case& c : cases) {
      TKnowledgeBaseFolder folder;
      WriteGroup(folder);
      TProgram program;
      program.form.List().SelectRow(1);  // First, tip_0001
      program.frontEnd.choices = {c.choice};
      QString editorAfter;
      bool saveEnabled = true;
      // Must be set up before piEditClick, which returns only after the post window has closed;
      // the values checked below are therefore copied out while it is open.
      WhenModalOpens([&](QWidget* modal) {
        TForm2* window = PostWindowOf(modal);
        QVERIFY(window != nullptr);
        // The editor holds "one\n", so inserting at the end gives "one\nmine\n".
        window->RichEdit1->moveCursor(QTextCursor::End);
        window->RichEdit1->insertPlainText("mine\n");
        // The outside write has to fall between opening the window and Save, so that the file no
        // longer matches what was opened.
        folder.Write("Posts/tip_0001.txt", "theirs\r\n");
        window->sbSave->click();
        editorAfter = window->RichEdit1->toPlainText();
        // Read before the next line switches the button off, or the check below would pass
        // whatever the save did.
        saveEnabled = window->sbSave->isEnabled();
        window->sbSave->setEnabled(false);  // close without the unsaved question
        window->sbClose->click();
      });
      program.form.Commands().piEditClick();
      // Exactly one question per save; a repeat would make the count 2.
      QCOMPARE(program.frontEnd.EventsStartingWith("choice: Another program changed").size(),
               size_t(1));
      QCOMPARE(folder.Read("Posts/tip_0001.txt"), c.fileAfter);
      QCOMPARE(editorAfter, c.editorAfter);
      QVERIFY(!saveEnabled);
      // With tip_0001 and tip_0002 taken, saving anew creates tip_0003; the other two answers must
      // create no file.
      QCOMPARE(folder.Exists("Posts/tip_0003.txt"), c.newPost);
      if (c.newPost)
        QCOMPARE(folder.Read("Posts/tip_0003.txt"), std::string("one\r\nmine\r\n"));
    }
  }

  void aPostDeletedMeanwhileIsSavedAsANewPost() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    program.form.List().SelectRow(1);
    // Yes to the single question, which agrees to save the text as a new post.
    program.frontEnd.yesNo = {true};
    WhenModalOpens([&](QWidget* modal) {
      TForm2* window = PostWindowOf(modal);
      QVERIFY(window != nullptr);
      window->RichEdit1->moveCursor(QTextCursor::End);
      window->RichEdit1->insertPlainText("kept\n");
      // The post goes away while its text is still open in the editor, so Save has no file left to
      // write back to.
      Cli(folder, {"delete-post", "tip_0001"});
      window->sbSave->click();
      window->sbClose->click();
    });
    program.form.Commands().piEditClick();
    QVERIFY(!folder.Exists("Posts/tip_0001.txt"));
    // The new post holds the whole text, the line from the deleted file as well as the added one.
    QCOMPARE(folder.Read("Posts/tip_0003.txt"), std::string("one\r\nkept\r\n"));
    // First keeps its title but now stands above Second, as new posts are listed on top.
    QTRY_COMPARE(program.Titles(), QStringList({"First", "Second"}));
  }
};

QTEST_MAIN(TOutsideWritersTest)
#include "outside_writers_test.moc"
