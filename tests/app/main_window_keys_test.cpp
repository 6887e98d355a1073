// The main window by keyboard: where focus starts, which controls take it, the keys of the
// search box and of the list, the selection that stays on its post while the list changes,
// and the rows of a full-text search that a delete interrupts.
#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>

#include "app/preview_pane.h"
#include "app/tool_row.h"
#include "app/topic_model.h"
#include "postwindow/post_window.h"
#include "window_test_support.h"

using brindle::test::TKnowledgeBaseFolder;
using brindle::test::TProgram;
using brindle::test::WhenModalOpens;

namespace {

// One group of four posts, greatest name first: tip_0004 .. tip_0001.
void WriteGroup(const TKnowledgeBaseFolder& folder, const std::string& category = "") {
  folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Notes", "Posts", category));
  folder.Write("Posts/Index.txt",
               "tip_0001 : One\r\ntip_0002 : Two\r\ntip_0003 : Three\r\ntip_0004 : Four\r\n");
  for (const char* name : {"tip_0001", "tip_0002", "tip_0003", "tip_0004"})
    folder.Write(std::string("Posts/") + name + ".txt", std::string("body of ") + name);
}

// The post name of the selected row; empty when none is selected.
QString SelectedName(const TProgram& program) {
  const int row = program.form.List().SelectedRow();
  return row < 0 ? QString() : program.Column(2).value(row);
}

// Presses `key` on `target`, which must open the post window, and returns its caption
// (closing it).
QString CaptionOfPostWindowOpenedBy(QWidget* target, Qt::Key key,
                                    Qt::KeyboardModifiers modifiers = {}) {
  QString caption;
  WhenModalOpens([&caption](QWidget* modal) {
    caption = modal->windowTitle();
    if (auto* post = qobject_cast<brindle::postwindow::TForm2*>(modal))
      post->sbCloseClick();
  });
  QTest::keyClick(target, key, modifiers);
  return caption;
}

}  // namespace

class TMainWindowKeysTest : public QObject {
  Q_OBJECT

 private slots:
  void focusStartsInTheSearchBoxAndTabWalksEveryControl_data() {
    QTest::addColumn<bool>("preview");
    QTest::newRow("list alone") << false;
    QTest::newRow("with the preview pane") << true;
  }

  void focusStartsInTheSearchBoxAndTabWalksEveryControl() {
    QFETCH(bool, preview);
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    brindle::app::TForm1& form = program.form;
    form.Menus().mnPreviewPane()->setChecked(preview);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), form.SearchBar().Edit1());

    const brindle::app::TToolRow& tools = *form.ToolBand();
    QList<QWidget*> expected = {form.SearchBar().cbFullSearch(), form.SearchBar().cbEveryGroup(),
                                form.SearchBar().sbGoSearch(), form.List().TopicView()};
    if (preview)
      expected.append(form.Preview());
    // Stop is disabled while nothing runs, Save hidden while no post window is open.
    expected += {tools.sbQuit(),     tools.sbShowGroup(), tools.sbListAll(), tools.sbEditFile(),
                 tools.sbViewFile(), tools.sbNew(),       tools.sbPaste()};
    for (QToolButton* menuButton : tools.ToolBarMenu()->findChildren<QToolButton*>())
      expected.append(menuButton);
    expected.append(form.SearchBar().Edit1());
    for (QWidget* next : expected) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), next);
    }
    // Shift+Tab walks back the same way.
    for (qsizetype step = expected.size() - 2; step >= 0; --step) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
      QCOMPARE(QApplication::focusWidget(), expected[step]);
    }
    // A click on a tool button leaves the focus where it is.
    for (QToolButton* button : form.findChildren<QToolButton*>()) {
      if (button->window() == &form)
        QVERIFY2(!(button->focusPolicy() & Qt::ClickFocus), qPrintable(button->objectName()));
    }
    // A space typed first goes into the search box; the program goes on.
    form.SearchBar().Edit1()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(program.form.SearchBar().Edit1()->text(), QString(" "));
    QVERIFY(!program.frontEnd.EndRequested());
    QVERIFY(program.form.isVisible());
  }

  void searchBoxKeys() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    QVERIFY(QTest::qWaitForWindowActive(&program.form));
    brindle::app::TForm1& form = program.form;

    form.SearchBar().Edit1()->setText("Two");
    form.SearchBar().sbGoSearchClick();
    QCOMPARE(program.Titles(), QStringList({"Two"}));
    QTest::keyClick(form.SearchBar().Edit1(), Qt::Key_Escape);
    QCOMPARE(form.SearchBar().Edit1()->text(), QString());
    QCOMPARE(program.Titles().size(), 4);

    QTest::keyClick(form.SearchBar().Edit1(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), form.List().TopicView());
    QCOMPARE(form.List().SelectedRow(), 0);
    QCOMPARE(form.Status()->text(), QString("  tip_0004"));
    // The arrow keys move the selection; the status line follows.
    QTest::keyClick(form.List().TopicView(), Qt::Key_Down);
    QTest::keyClick(form.List().TopicView(), Qt::Key_Down);
    QCOMPARE(form.List().SelectedRow(), 2);
    QCOMPARE(form.Status()->text(), QString("  tip_0002"));
    QTest::keyClick(form.List().TopicView(), Qt::Key_Up);
    QCOMPARE(form.Status()->text(), QString("  tip_0003"));
    // Home and End: the first and the last post.
    QTest::keyClick(form.List().TopicView(), Qt::Key_End);
    QCOMPARE(form.List().SelectedRow(), 3);
    QCOMPARE(form.Status()->text(), QString("  tip_0001"));
    QTest::keyClick(form.List().TopicView(), Qt::Key_Home);
    QCOMPARE(form.List().SelectedRow(), 0);
    QCOMPARE(form.Status()->text(), QString("  tip_0004"));

    QTest::keyClick(form.List().TopicView(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::activeWindow(), &form);
    QCOMPARE(QApplication::focusWidget(), form.SearchBar().Edit1());
  }

  void listKeysOpenAndDelete_data() {
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("enterOpens");
    QTest::addColumn<bool>("deletes");
    QTest::newRow("ordinary group") << ""
                                    << "Edit Post" << true;
    QTest::newRow("sys group") << "Sys"
                               << "View Post" << false;
  }

  void listKeysOpenAndDelete() {
    QFETCH(QString, category);
    QFETCH(QString, enterOpens);
    QFETCH(bool, deletes);
    TKnowledgeBaseFolder folder;
    WriteGroup(folder, category.toStdString());
    TProgram program;
    QVERIFY(QTest::qWaitForWindowActive(&program.form));
    brindle::app::TForm1& form = program.form;
    form.List().SelectRow(1);
    form.List().TopicView()->setFocus();

    QCOMPARE(CaptionOfPostWindowOpenedBy(form.List().TopicView(), Qt::Key_Return), enterOpens);
    // The desktop gives the main window back its activation when the post window closes.
    form.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &form);

    program.frontEnd.yesNo = {true};
    QTest::keyClick(form.List().TopicView(), Qt::Key_Delete);
    QCOMPARE(program.frontEnd.EventsStartingWith("question: ").size(), size_t(deletes ? 1 : 0));
    QCOMPARE(folder.Exists("Posts/tip_0003.txt"), !deletes);
    QCOMPARE(program.Titles().size(), deletes ? 3 : 4);
    // The row that took the deleted post's place is selected.
    QCOMPARE(SelectedName(program), deletes ? QString("tip_0002") : QString("tip_0003"));

    // Ctrl+N: a new post where posts may change, the refusal elsewhere.
    if (deletes) {
      QCOMPARE(
          CaptionOfPostWindowOpenedBy(form.SearchBar().Edit1(), Qt::Key_N, Qt::ControlModifier),
          QString("Add new post"));
    } else {
      QTest::keyClick(form.SearchBar().Edit1(), Qt::Key_N, Qt::ControlModifier);
      QCOMPARE(form.Status()->text(), QString("  Shared/Parked group cannot be modified."));
    }
  }

  void theSelectionStaysOnItsPost() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    brindle::app::TForm1& form = program.form;
    form.List().SelectRow(2);
    QCOMPARE(SelectedName(program), QString("tip_0002"));

    // A new post above it.
    WhenModalOpens([](QWidget* modal) {
      auto* window = qobject_cast<brindle::postwindow::TForm2*>(modal);
      window->edTopic->setText("Five");
      window->sbSave->click();
      window->sbClose->click();
    });
    form.Commands().sbNewClick();
    QCOMPARE(program.Titles().first(), QString("Five"));
    QCOMPARE(SelectedName(program), QString("tip_0002"));

    // Another post deleted above it.
    program.kb.TopicList.DeleteTopicEntry(program.kb.LockForWriting(), "tip_0004");
    QCOMPARE(SelectedName(program), QString("tip_0002"));

    // A search that leaves it out, then the whole list again.
    form.SearchBar().Edit1()->setText("Three");
    form.SearchBar().sbGoSearchClick();
    QCOMPARE(form.List().SelectedRow(), -1);
    form.SearchBar().sbListAllClick();
    QCOMPARE(SelectedName(program), QString("tip_0002"));

    // Another group with a post of the same name: it is another post, not selected.
    folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Notes", "Posts") +
                                    TKnowledgeBaseFolder::Group("Other", "Other"));
    folder.Write("Other/Index.txt", "tip_0002 : Elsewhere\r\n");
    program.kb.Catalogue.LoadGroups(program.kb.GroupsFile());
    form.GroupMenu().GroupItemClick(2);
    QCOMPARE(program.Titles(), QStringList({"Elsewhere"}));
    QCOMPARE(form.List().SelectedRow(), -1);
  }

  // The user deletes a found post while the full-text search still runs: the rows found
  // afterwards still name posts that hold the word.
  void deletingDuringAFullTextSearchKeepsTheRowsRight() {
    TKnowledgeBaseFolder folder;
    folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Notes", "Posts"));
    std::string index;
    for (int n = 1; n <= 60; ++n) {
      const std::string name = "C_" + std::string(n < 10 ? "00000" : "0000") + std::to_string(n);
      index += name + " : post " + std::to_string(n) + "\r\n";
      folder.Write("Posts/" + name + ".txt", n % 3 == 0 ? "the needle" : "hay");
    }
    folder.Write("Posts/Index.txt", index);
    TProgram program;
    brindle::app::TForm1& form = program.form;
    QTRY_COMPARE(form.Status()->text(), QString("  Total 60 topics."));
    bool deleted = false;
    program.frontEnd.onPendingEvents = [&] {
      if (deleted || form.List().TopicView()->model()->rowCount() == 0)
        return;
      deleted = true;
      form.List().SelectRow(0);
      program.frontEnd.yesNo = {true};
      form.Commands().piDeleteClick();
    };
    form.SearchBar().cbFullSearch()->setChecked(true);
    form.SearchBar().Edit1()->setText("needle");
    form.SearchBar().sbGoSearchClick();
    program.frontEnd.onPendingEvents = nullptr;

    QVERIFY(deleted);
    QVERIFY(!folder.Exists("Posts/C_000060.txt"));
    const QStringList names = program.Column(2);
    QCOMPARE(names.size(), 19);
    for (const QString& name : names) {
      QCOMPARE(folder.Read("Posts/" + name.toStdString() + ".txt"), std::string("the needle"));
    }
  }

  void theNumberColumnFitsItsLargestNumber() {
    TKnowledgeBaseFolder folder;
    folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Big", "Posts"));
    std::string index;
    for (int n = 1; n <= 123456; ++n)
      index += "C_" + std::to_string(1000000 + n).substr(1) + " : t\r\n";
    folder.Write("Posts/Index.txt", index);
    TProgram program;
    QTableView* view = program.form.List().TopicView();
    QCOMPARE(program.form.List().TopicView()->model()->index(0, 0).data().toString(),
             QString("123456"));
    // What the view needs to show the numbers of its rows uncut.
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    const QModelIndex first = view->model()->index(0, 0);
    const int needed = view->itemDelegateForIndex(first)->sizeHint(option, first).width();
    QVERIFY2(view->columnWidth(0) >= needed,
             qPrintable(QString("%1 < %2").arg(view->columnWidth(0)).arg(needed)));
  }

  // Alt+F opens the File menu with its first entry highlighted (a screen reader announces it);
  // Right and Left go to the menus beside it, round the row.
  void menusOpenedByKeysHighlightTheirFirstEntryAndRightMovesOn() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    program.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&program.form));
    QMenu* file = program.form.Menus().menuFile();
    QMenu* edit = program.form.Menus().menuEdit();
    QMenu* options = program.form.Menus().menuSetting();
    QMenu* help = program.form.Menus().MenuHelp();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(file->isVisible());
    QVERIFY(file->activeAction() != nullptr);
    QCOMPARE(file->activeAction()->objectName(), QString("mnImport"));
    QTest::keyClick(file, Qt::Key_Right);
    QTRY_VERIFY(edit->isVisible());
    QVERIFY(!file->isVisible());
    QTest::keyClick(edit, Qt::Key_Right);
    QTRY_VERIFY(options->isVisible());
    QVERIFY(!edit->isVisible());
    QCOMPARE(options->activeAction()->objectName(), QString("mnAutoSearch"));
    QTest::keyClick(options, Qt::Key_Right);
    QTRY_VERIFY(help->isVisible());
    QTest::keyClick(help, Qt::Key_Right);
    QTRY_VERIFY(file->isVisible());
    QTest::keyClick(file, Qt::Key_Left);
    QTRY_VERIFY(help->isVisible());
    QTest::keyClick(help, Qt::Key_Escape);
    QTRY_VERIFY(!help->isVisible());
  }

  void aClosedMenuLeavesNoButtonLit() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    QCursor::setPos(program.form.List().TopicView()->mapToGlobal(QPoint(20, 20)));
    auto* fileButton =
        program.form.ToolBand()->ToolBarMenu()->findChild<QToolButton*>("menuFileButton");
    QVERIFY(fileButton != nullptr);
    QCOMPARE(fileButton->text(), QString("&File "));
    fileButton->setAttribute(Qt::WA_UnderMouse, true);
    program.form.Menus().menuFile()->popup(QPoint(0, 0));
    program.form.Menus().menuFile()->hide();
    QTRY_VERIFY(!fileButton->testAttribute(Qt::WA_UnderMouse));

    program.form.ToolBand()->sbQuit()->setAttribute(Qt::WA_UnderMouse, true);
    QTest::mouseMove(program.form.List().TopicView()->viewport(), QPoint(30, 30));
    QVERIFY(!program.form.ToolBand()->sbQuit()->testAttribute(Qt::WA_UnderMouse));
  }
};

QTEST_MAIN(TMainWindowKeysTest)
#include "main_window_keys_test.moc"
