// Bringing deleted posts back in the desktop program: Edit › Undo Delete and Ctrl+Z in the
// list, the Deleted Posts window, and a post file put back by hand while the window is open.
#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

#include "app/deleted_posts_window.h"
#include "window_test_support.h"

using brindle::app::TDeletedPostsWindow;
using brindle::test::TKnowledgeBaseFolder;
using brindle::test::TProgram;
using brindle::test::WhenModalOpens;

namespace {

// Three posts, and the desktop's trash inside the knowledge base folder.
void WriteGroup(const TKnowledgeBaseFolder& folder) {
  // Has to be set before a program deletes anything: the desktop's trash is found under
  // XDG_DATA_HOME, and the tests would otherwise fill the user's own.
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString(folder.FilePath("data")));
  folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Notes", "Posts"));
  folder.Write("Posts/Index.txt", "C_000003 : Third\r\nC_000002 : Second\r\nC_000001 : First\r\n");
  // Each file holds just its own name, 8 bytes without a line end. That gives the size shown in
  // the window and lets a test tell whose text came back.
  for (const char* name : {"C_000001", "C_000002", "C_000003"})
    folder.Write(std::string("Posts/") + name + ".txt", name);
}

// Deletes the post in `row` by the Delete key, agreeing to the question.
void DeleteRow(TProgram& program, int row) {
  program.form.List().SelectRow(row);
  // The answer must be ready before the key is sent, as the question is asked while the key is
  // handled. Assigning replaces answers left from before.
  program.frontEnd.yesNo = {true};
  QTest::keyClick(program.form.List().TopicView(), Qt::Key_Delete);
}

// Needs an item in every cell of the column, because item() gives null for a cell that was never
// filled.
QStringList Column(const QTableWidget& table, int column) {
  QStringList texts;
  for (int row = 0; row < table.rowCount(); ++row)
    texts << table.item(row, column)->text();
  return texts;
}

}  // namespace

class TDeletedPostsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs after every test, also a failed one, so the changed trash location does not outlast the
  // test.
  void cleanup() { qputenv("XDG_DATA_HOME", savedDataHome_); }
  // Runs once before the first test, while the variable still has its outer value; WriteGroup
  // overwrites it later.
  void initTestCase() { savedDataHome_ = qgetenv("XDG_DATA_HOME"); }

  void ctrlZInTheListUndoesTheDeletesInTurn() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    QTRY_COMPARE(program.Titles(), QStringList({"Third", "Second", "First"}));
    DeleteRow(program, 0);
    // The rows have moved up after the first delete: row 1 is now First, so Second is left.
    DeleteRow(program, 1);
    QCOMPARE(program.Titles(), QStringList({"Second"}));
    // In the search box Ctrl+Z is the box's own.
    QLineEdit* edit = program.form.SearchBar().Edit1();
    // The same key in a text field must undo typing there and bring back no post.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(program.Titles(), QStringList({"Second"}));

    QTableView* view = program.form.List().TopicView();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    // The last delete is undone first, so First returns before Third, and to its old place behind
    // Second.
    QCOMPARE(program.Titles(), QStringList({"Second", "First"}));
    // The post brought back is selected. value(0) gives an invalid index with row -1 if nothing
    // is, so the test fails instead of crashing.
    QCOMPARE(view->selectionModel()->selectedRows().value(0).row(), 1);
    QVERIFY(program.form.Status()->text().contains("Brought back from the trash: 1."));
    // The menu entry does the same, and is disabled once nothing is left to undo.
    QAction* undo = program.form.Menus().mnUndoDelete();
    // trigger() below goes past the keyboard, so the shortcut is checked on its own.
    QCOMPARE(undo->shortcut(), QKeySequence(QKeySequence::Undo));
    undo->trigger();
    QCOMPARE(program.Titles(), QStringList({"Third", "Second", "First"}));
    QCOMPARE(folder.Read("Posts/C_000003.txt"), std::string("C_000003"));
    // The Edit menu is not opened here, so its signal is emitted by hand before the entry's state
    // is read.
    emit program.form.Menus().menuEdit()->aboutToShow();
    QVERIFY(!undo->isEnabled());
  }

  void theWindowListsNewestFirstAndRestoresSeveralByKeys() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    QTRY_COMPARE(program.Titles(), QStringList({"Third", "Second", "First"}));
    // The lower row goes first, so Third is still in row 0 for the next delete and ends up as the
    // newest one in the trash.
    DeleteRow(program, 2);  // First
    DeleteRow(program, 0);  // Third
    bool checked = false;
    WhenModalOpens([&](QWidget* modal) {
      auto* window = qobject_cast<TDeletedPostsWindow*>(modal);
      QVERIFY(window != nullptr);
      QTableWidget* list = window->DeletedList();
      QCOMPARE(Column(*list, 0), QStringList({"Notes", "Notes"}));
      QCOMPARE(Column(*list, 1), QStringList({"Third", "First"}));
      QCOMPARE(Column(*list, 3), QStringList({"8 B", "8 B"}));
      list->selectAll();
      // Return acts on the whole selection, so one key press empties the list.
      QTest::keyClick(list, Qt::Key_Return);
      QCOMPARE(list->rowCount(), 0);
      QVERIFY(!window->btRestore()->isEnabled());
      checked = true;
      // Closes the window so that the trigger() that opened it can return.
      window->accept();
    });
    program.form.Menus().mnDeletedPosts()->trigger();
    QVERIFY(checked);
    // Both posts are back at their old places, not appended in the order of their restoring.
    QCOMPARE(program.Titles(), QStringList({"Third", "Second", "First"}));
  }

  void theDeleteKeyRemovesThemFromTheTrashAfterAsking() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    QTRY_COMPARE(program.Titles(), QStringList({"Third", "Second", "First"}));
    DeleteRow(program, 1);
    WhenModalOpens([&](QWidget* modal) {
      auto* window = qobject_cast<TDeletedPostsWindow*>(modal);
      QVERIFY(window != nullptr);
      // This answers the window's own question; the one for the delete in the list was used up by
      // DeleteRow.
      program.frontEnd.yesNo = {true};
      QTest::keyClick(window->DeletedList(), Qt::Key_Delete);
      QCOMPARE(window->DeletedList()->rowCount(), 0);
      window->accept();
    });
    program.form.Menus().mnDeletedPosts()->trigger();
    QVERIFY(program.frontEnd.HasEvent(
        "question: Remove 1 deleted posts from the trash for good? -> yes"));
    // The file must be gone from the trash itself, not merely from the window's list.
    QVERIFY(!folder.Exists("data/Trash/files/C_000002.txt"));
    QCOMPARE(program.Titles(), QStringList({"Third", "First"}));
  }

  void aPostPutBackByHandIsListedWithinASecond() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    QTRY_COMPARE(program.Titles(), QStringList({"Third", "Second", "First"}));
    DeleteRow(program, 1);
    QCOMPARE(program.Titles(), QStringList({"Third", "First"}));
    // The file is moved past the program, which gets no command and has to notice the change in
    // the folder by itself.
    QVERIFY(QFile::rename(QString::fromStdString(folder.FilePath("data/Trash/files/C_000002.txt")),
                          QString::fromStdString(folder.FilePath("Posts/C_000002.txt"))));
    // The wait runs the event loop, so the program can react. The title "Second" must come back
    // too, although the file's text is only "C_000002".
    QTRY_COMPARE_WITH_TIMEOUT(program.Titles(), QStringList({"Third", "Second", "First"}), 1000);
  }

 private:
  QByteArray savedDataHome_;
};

QTEST_MAIN(TDeletedPostsWindowTest)
#include "deleted_posts_window_test.moc"
