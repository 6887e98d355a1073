// Every command by keyboard: the tool buttons' and menu entries' keys from the search box and
// from the list, the group menu by Alt+G and its letters and arrows, the next and previous
// group keys, and the context menu keys of the list and of the post text.
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>

#include "app/group_menu.h"
#include "app/main_menus.h"
#include "app/preview_pane.h"
#include "postwindow/post_editor.h"
#include "postwindow/post_window.h"
#include "window_test_support.h"

using brindle::test::TKnowledgeBaseFolder;
using brindle::test::TProgram;
using brindle::test::WhenModalOpens;

namespace {

// Groups One, a separator, Three and Four of two posts each; `current` is the saved group.
void WriteGroups(const TKnowledgeBaseFolder& folder, int current) {
  folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("One", "Posts\\One") +
                                  TKnowledgeBaseFolder::Group("-", "Posts\\Line") +
                                  TKnowledgeBaseFolder::Group("Three", "Posts\\Three") +
                                  TKnowledgeBaseFolder::Group("Four", "Posts\\Four"));
  folder.Write("Setting.ini", "[config]\r\nClassNo=" + std::to_string(current) + "\r\n");
  for (const std::string group : {"One", "Three", "Four"}) {
    folder.Write("Posts/" + group + "/Index.txt",
                 "tip_0001 : " + group + " first\r\ntip_0002 : " + group + " second\r\n");
    for (const char* name : {"tip_0001", "tip_0002"})
      folder.Write("Posts/" + group + "/" + name + ".txt", "body of " + group);
  }
}

QWidget* FocusTarget(const TProgram& program, bool inList) {
  QWidget* target = inList ? static_cast<QWidget*>(program.form.List().TopicView())
                           : program.form.SearchBar().Edit1();
  target->setFocus();
  return target;
}

// The caption of the window `key` opens from `target` (a tool button's key presses it a moment
// later), which is closed again; empty when none opens.
QString CaptionOpenedBy(QWidget* target, int key, Qt::KeyboardModifiers modifiers) {
  QString caption;
  WhenModalOpens([&caption](QWidget* modal) {
    caption = modal->windowTitle();
    if (auto* post = qobject_cast<brindle::postwindow::TForm2*>(modal))
      post->sbCloseClick();
    else
      modal->close();
  });
  QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
  if (!QTest::qWaitFor([&caption] { return !caption.isEmpty(); }, 2000))
    return {};
  return caption;
}

}  // namespace

class TKeyboardCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void keysOpenTheirWindows_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("caption");
    const Qt::KeyboardModifiers none;
    const struct {
      const char* name;
      int key;
      Qt::KeyboardModifiers modifiers;
      const char* caption;
    } rows[] = {
        {"F4 edits", Qt::Key_F4, none, "Edit Post"},
        {"F3 views", Qt::Key_F3, none, "View Post"},
        {"Ctrl+N writes a new post", Qt::Key_N, Qt::ControlModifier, "Add new post"},
        {"Ctrl+Shift+V pastes a new post", Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier,
         "Add new post"},
        {"Ctrl+I imports", Qt::Key_I, Qt::ControlModifier, "Import to group: { One }"},
        {"Ctrl+Shift+N adds a group", Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier,
         "Create New Group"},
    };
    for (const auto& row : rows) {
      for (const char* where : {"search box", "list"}) {
        QTest::newRow(qPrintable(QString("%1, from the %2").arg(row.name, where)))
            << row.key << row.modifiers << QString(row.caption);
      }
    }
  }

  void keysOpenTheirWindows() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, caption);
    const bool inList = QString(QTest::currentDataTag()).endsWith("list");
    TKnowledgeBaseFolder folder;
    WriteGroups(folder, 1);
    TProgram program;
    program.frontEnd.clipboard = "Pasted title\nand its text";
    QVERIFY(QTest::qWaitForWindowActive(&program.form));
    program.form.List().SelectRow(0);
    QCOMPARE(CaptionOpenedBy(FocusTarget(program, inList), key, modifiers), caption);
  }

  void tabWalksTheDialogs_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("import window") << int(Qt::Key_I) << Qt::KeyboardModifiers(Qt::ControlModifier)
                                   << QStringList({"edPath", "sbSelectPath", "MemoSrc", "Memo1",
                                                   "sbStartImport", "sbClose", "edPath"});
    QTest::newRow("new group") << int(Qt::Key_N)
                               << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)
                               << QStringList({"edName", "edFolder", "cbCodeLanguage", "OKBtn",
                                               "CancelBtn", "edName"});
  }

  void tabWalksTheDialogs() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QStringList, order);
    TKnowledgeBaseFolder folder;
    WriteGroups(folder, 1);
    TProgram program;
    QVERIFY(QTest::qWaitForWindowActive(&program.form));
    QStringList walked;
    WhenModalOpens([&](QWidget* modal) {
      modal->activateWindow();  // as the desktop does
      if (QTest::qWaitFor([modal] { return modal->isActiveWindow(); })) {
        modal->findChild<QWidget*>(order.first())->setFocus();
        walked << QApplication::focusWidget()->objectName();
        for (qsizetype step = 1; step < order.size(); ++step) {
          QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
          walked << QApplication::focusWidget()->objectName();
        }
      }
      modal->close();
    });
    QTest::keyClick(FocusTarget(program, false), static_cast<Qt::Key>(key), modifiers);
    QCOMPARE(walked, order);
  }

  void keysActInTheMainWindow() {
    TKnowledgeBaseFolder folder;
    WriteGroups(folder, 1);
    TProgram program;
    brindle::app::TForm1& form = program.form;
    QVERIFY(QTest::qWaitForWindowActive(&form));

    // Ctrl+L: all posts again after a search.
    form.SearchBar().Edit1()->setText("second");
    form.SearchBar().sbGoSearchClick();
    QCOMPARE(program.Titles().size(), 1);
    QTest::keyClick(FocusTarget(program, true), Qt::Key_L, Qt::ControlModifier);
    QTRY_COMPARE(program.Titles().size(), 2);

    // Ctrl+Shift+P: the preview pane on and off.
    QTest::keyClick(FocusTarget(program, false), Qt::Key_P,
                    Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(form.Preview()->isVisible());
    QTest::keyClick(FocusTarget(program, false), Qt::Key_P,
                    Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!form.Preview()->isVisible());

    // Ctrl+Q: the program ends.
    QTest::keyClick(FocusTarget(program, false), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(program.frontEnd.EndRequested());
  }

  // Alt+G opens the group menu (it types no "g"), at the current group; the arrows and
  // Enter, or a group's letter, choose a group.
  void altGOpensTheGroupMenu() {
    TKnowledgeBaseFolder folder;
    WriteGroups(folder, 1);
    TProgram program;
    brindle::app::TForm1& form = program.form;
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QMenu* menu = form.GroupMenu().PopupGroup();

    QTest::keyClick(FocusTarget(program, false), Qt::Key_G, Qt::AltModifier);
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(form.SearchBar().Edit1()->text(), QString());
    QVERIFY(menu->activeAction() != nullptr);
    QCOMPARE(menu->activeAction()->data().toInt(), 1);
    QTest::keyClick(menu, Qt::Key_Down);  // over the separator
    QTest::keyClick(menu, Qt::Key_Return);
    QTRY_VERIFY(!menu->isVisible());
    QCOMPARE(program.kb.CheckedGroupNumber(), 3);
    QCOMPARE(program.Titles(), QStringList({"Three second", "Three first"}));

    QTest::keyClick(FocusTarget(program, true), Qt::Key_G, Qt::AltModifier);
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->activeAction()->data().toInt(), 3);
    QTest::keyClick(menu, Qt::Key_O);  // One's underlined letter
    QTRY_VERIFY(!menu->isVisible());
    QCOMPARE(program.kb.CheckedGroupNumber(), 1);
  }

  void nextAndPreviousGroupKeys_data() {
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("chosen");
    QTest::newRow("next passes the separator") << 1 << int(Qt::Key_PageDown) << 3;
    QTest::newRow("next") << 3 << int(Qt::Key_PageDown) << 4;
    QTest::newRow("next after the last stays") << 4 << int(Qt::Key_PageDown) << 4;
    QTest::newRow("previous passes the separator") << 3 << int(Qt::Key_PageUp) << 1;
    QTest::newRow("previous before the first stays") << 1 << int(Qt::Key_PageUp) << 1;
  }

  void nextAndPreviousGroupKeys() {
    QFETCH(int, current);
    QFETCH(int, key);
    QFETCH(int, chosen);
    for (const bool inList : {false, true}) {
      TKnowledgeBaseFolder folder;
      WriteGroups(folder, current);
      TProgram program;
      QVERIFY(QTest::qWaitForWindowActive(&program.form));
      QCOMPARE(program.kb.CheckedGroupNumber(), current);
      QTest::keyClick(FocusTarget(program, inList), static_cast<Qt::Key>(key), Qt::ControlModifier);
      QCOMPARE(program.kb.CheckedGroupNumber(), chosen);
    }
  }

  void contextMenuKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Menu") << int(Qt::Key_Menu) << Qt::KeyboardModifiers();
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << Qt::KeyboardModifiers(Qt::ShiftModifier);
  }

  void contextMenuKeys() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    TKnowledgeBaseFolder folder;
    WriteGroups(folder, 1);
    TProgram program;
    brindle::app::TForm1& form = program.form;
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.List().SelectRow(1);

    // The list's menu, under the selected row.
    QMenu* listMenu = form.List().PopupMenu1();
    QTest::keyClick(FocusTarget(program, true), static_cast<Qt::Key>(key), modifiers);
    QTRY_VERIFY(listMenu->isVisible());
    const QRect row =
        form.List().TopicView()->visualRect(form.List().TopicView()->model()->index(1, 1));
    QCOMPARE(listMenu->pos(), form.List().TopicView()->viewport()->mapToGlobal(row.bottomLeft()));
    listMenu->hide();

    // The post text's menu.
    bool postMenuShown = false;
    WhenModalOpens([&](QWidget* modal) {
      auto* post = qobject_cast<brindle::postwindow::TForm2*>(modal);
      post->RichEdit1->setFocus();
      QTest::keyClick(post->RichEdit1, static_cast<Qt::Key>(key), modifiers);
      postMenuShown = post->PopupMenu1->isVisible();
      post->PopupMenu1->hide();
      post->sbCloseClick();
    });
    QTest::keyClick(FocusTarget(program, true), Qt::Key_Return);
    QVERIFY(postMenuShown);
  }
};

QTEST_MAIN(TKeyboardCommandsTest)
#include "keyboard_commands_test.moc"
