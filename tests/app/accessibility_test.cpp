// What a screen reader finds in the windows: each window a frame or a dialog named by its
// caption, a name on every control that takes the focus or can be pressed, the list's column
// names and an open menu's entries in the tree. (The status lines' announcements need a
// platform with accessibility: tests/accessibility/screen_reader_test.py hears them.)
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleTableInterface>
#include <QMenu>
#include <QTableView>
#include <QToolButton>

#include "app/main_commands.h"
#include "app/main_menus.h"
#include "postwindow/post_window.h"
#include "window_test_support.h"

using brindle::test::TKnowledgeBaseFolder;
using brindle::test::TProgram;
using brindle::test::WhenModalOpens;

namespace {

void WriteGroup(const TKnowledgeBaseFolder& folder) {
  folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Notes", "Posts"));
  folder.Write("Posts/Index.txt", "tip_0001 : One\r\ntip_0002 : Two\r\n");
  for (const char* name : {"tip_0001", "tip_0002"})
    folder.Write(std::string("Posts/") + name + ".txt", std::string("body of ") + name);
}

bool Pressable(QAccessibleInterface& element) {
  QAccessibleActionInterface* actions = element.actionInterface();
  return actions != nullptr &&
         actions->actionNames().contains(QAccessibleActionInterface::pressAction());
}

// The path of every shown element under `root` that takes the focus or can be pressed and has
// no name.
QStringList UnnamedControls(QAccessibleInterface* root, const QString& path = {}) {
  QStringList unnamed;
  for (int i = 0; i < root->childCount(); ++i) {
    QAccessibleInterface* child = root->child(i);
    if (child == nullptr || child->state().invisible)
      continue;
    const QString where = path + u'/' +
                          (child->object() ? child->object()->objectName() : QString()) + u'#' +
                          QString::number(child->role(), 16);
    if ((child->state().focusable || Pressable(*child)) &&
        child->text(QAccessible::Name).trimmed().isEmpty()) {
      unnamed << where;
    }
    unnamed += UnnamedControls(child, where);
  }
  return unnamed;
}

// `window`'s role and name, and its controls without a name.
void CheckWindow(QWidget& window, QAccessible::Role role) {
  QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(&window);
  QVERIFY(shown != nullptr);
  QCOMPARE(shown->role(), role);
  QCOMPARE(shown->text(QAccessible::Name), window.windowTitle());
  QVERIFY(!window.windowTitle().isEmpty());
  const QStringList unnamed = UnnamedControls(shown);
  QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u' ')));
}

}  // namespace

class TAccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  void everyWindowIsAFrameOrDialogWithNamedControls() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    brindle::app::TForm1& form = program.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    CheckWindow(form, QAccessible::Window);

    // The post window, the import window and the new-group dialog, as their commands open
    // them.
    using TCommand = void (brindle::app::TMainCommands::*)();
    const TCommand opens[] = {&brindle::app::TMainCommands::piEditClick,
                              &brindle::app::TMainCommands::mnImportClick,
                              &brindle::app::TMainCommands::mnNewCategoryClick};
    form.List().SelectRow(0);
    for (const TCommand command : opens) {
      QString checked;
      WhenModalOpens([&checked](QWidget* modal) {
        CheckWindow(*modal, QAccessible::Dialog);
        checked = modal->objectName();
        if (auto* post = qobject_cast<brindle::postwindow::TForm2*>(modal))
          post->sbCloseClick();
        else
          modal->close();
      });
      (form.Commands().*command)();
      QVERIFY(!checked.isEmpty());
    }
  }

  void theListsColumnsHaveTheirNames() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    QAccessibleInterface* list =
        QAccessible::queryAccessibleInterface(program.form.List().TopicView());
    QCOMPARE(list->text(QAccessible::Name), QString("Posts"));
    QAccessibleTableInterface* table = list->tableInterface();
    QVERIFY(table != nullptr);
    QStringList columns;
    for (int column = 0; column < table->columnCount(); ++column)
      columns << table->columnDescription(column);
    QCOMPARE(columns, QStringList({"Number", "Title", "Post name"}));
  }

  // Qt lists popups neither under the application nor under their parent widget: the window
  // lists its open menus, whose entries follow.
  void anOpenMenuAndItsEntriesAreInTheWindowsTree() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    QMenu* menu = program.form.Menus().menuFile();
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&program.form);
    const int closedChildren = window->childCount();
    // The menu's button, as a screen reader presses it.
    auto* button = program.form.findChild<QToolButton*>("menuFileButton");
    QVERIFY(button != nullptr);
    QAccessibleInterface* shownButton = QAccessible::queryAccessibleInterface(button);
    QVERIFY(Pressable(*shownButton));
    shownButton->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QCOMPARE(window->childCount(), closedChildren + 1);
    QAccessibleInterface* shown = window->child(closedChildren);
    QCOMPARE(shown->object(), menu);
    QCOMPARE(window->indexOfChild(shown), closedChildren);
    QStringList entries;
    for (int i = 0; i < shown->childCount(); ++i) {
      if (shown->child(i)->role() != QAccessible::Separator)
        entries << shown->child(i)->text(QAccessible::Name);
    }
    QVERIFY2(entries.size() >= 8 && !entries.contains(QString()), qPrintable(entries.join(u',')));
    menu->hide();
    QCOMPARE(window->childCount(), closedChildren);
  }
};

QTEST_MAIN(TAccessibilityTest)
#include "accessibility_test.moc"
