// What a screen reader finds in the windows: each window a frame or a dialog named by its
// caption, a name on every control that takes the focus or can be pressed, the list's column
// names and an open menu's entries in the tree; the main window's status line as a status bar
// whose messages show as notifications, the events a screen reader speaks them by.
// (tests/accessibility/orca_walk.py hears them spoken by Orca.)
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleTableInterface>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTimer>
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

// The names with which the status line showed as a notification, as an update handler hears
// them (the handler is a plain function, so the list is the test's one global).
QStringList notificationsShown;

void HearNotifications(QAccessibleEvent* event) {
  QAccessibleInterface* source = event->accessibleInterface();
  if (event->type() == QAccessible::ObjectShow && source != nullptr &&
      source->role() == QAccessible::Notification) {
    notificationsShown << source->text(QAccessible::Name);
  }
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

  // A message is spoken from the status line wherever the focus is: the line is a status bar,
  // its label a notification that shows anew with the last of a burst of messages.
  void theStatusLinesMessagesShowAsNotifications() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    QVERIFY(QTest::qWaitForWindowExposed(&program.form));
    QLabel* status = program.form.Status();
    QAccessibleInterface* message = QAccessible::queryAccessibleInterface(status);
    QCOMPARE(message->role(), QAccessible::Notification);
    QCOMPARE(message->parent()->role(), QAccessible::StatusBar);
    auto* pause = program.form.findChild<QTimer*>("StatusAnnouncePause");
    QVERIFY(pause != nullptr);
    program.form.List().TopicView()->setFocus();
    QWidget* focused = QApplication::focusWidget();

    // As when a screen reader comes: Qt sends accessibility events only then.
    QPlatformAccessibility* platform =
        QGuiApplicationPrivate::platformIntegration()->accessibility();
    QVERIFY(platform != nullptr);
    platform->setActive(true);
    QAccessible::installUpdateHandler(&HearNotifications);
    // The start's messages, the last of them spoken (a loaded machine may set it late).
    QTRY_VERIFY(status->text().contains(QStringLiteral("topics")) && !pause->isActive());
    notificationsShown.clear();
    struct TCase {
      const char* what;
      QStringList messages;  // shown one after another without a pause
      QStringList spoken;
    };
    const TCase cases[] = {
        {"one message", {"File saved."}, {"File saved."}},
        {"the same again", {"File saved."}, {"File saved."}},
        {"a search's steps",
         {"Start search...", "Searching (1/2) ...", "Search finished!  1 results in topics"},
         {"Search finished!  1 results in topics"}},
        {"an empty line", {""}, {}},
        {"a message and the line emptied", {"File saved.", ""}, {}},
    };
    for (const TCase& c : cases) {
      for (const QString& text : c.messages)
        program.form.SetStatus(text);
      QTRY_VERIFY(!pause->isActive());
      QVERIFY2(notificationsShown == c.spoken,
               qPrintable(QString::fromUtf8(c.what) + QStringLiteral(": ") +
                          notificationsShown.join(u'|')));
      QCOMPARE(status->text().trimmed(), c.messages.last());
      notificationsShown.clear();
    }
    QCOMPARE(QApplication::focusWidget(), focused);
    QAccessible::installUpdateHandler(nullptr);
    platform->setActive(false);
  }
};

QTEST_MAIN(TAccessibilityTest)
#include "accessibility_test.moc"
