// File › Import From…, Export… and Back Up…: each runs as the window's long operation, with
// Stop offered while it runs, and the list shows what an import added.
#include <QToolButton>

#include "app/main_menus.h"
#include "app/moving_commands.h"
#include "app/tool_row.h"
#include "window_test_support.h"

using brindle::test::TKnowledgeBaseFolder;
using brindle::test::TProgram;

class TMovingCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void importExportAndBackUp() {
    TKnowledgeBaseFolder folder;
    folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Notes", "Posts"));
    folder.Write("Posts/Index.txt", "");
    // Counting from 1000 keeps each number four digits long, so sorting by name gives the same
    // order as i: 1000 is Note 0 and 1129 is Note 129.
    for (int i = 0; i < 130; ++i)
      folder.Write("Source/note " + std::to_string(1000 + i) + ".md",
                   "# Note " + std::to_string(i) + "\n\ntext\n");
    TProgram program;
    QVERIFY(program.form.Menus().mnImportFrom()->isEnabled());
    // Latched with ||, because the hook can run many times and Stop is disabled again by the time
    // ImportFrom returns.
    bool stopOffered = false;
    program.frontEnd.onPendingEvents = [&] {
      stopOffered = stopOffered || program.form.ToolBand()->sbStopSearch()->isEnabled();
    };

    program.frontEnd.choices = {1};  // all into this group
    program.frontEnd.yesNo = {false};
    program.form.Moving().ImportFrom(QString::fromStdString(folder.FilePath("Source")));
    QVERIFY(stopOffered);
    QVERIFY(!program.form.ToolBand()->sbStopSearch()->isEnabled());
    QCOMPARE(program.Titles().size(), 130);
    QVERIFY(
        program.frontEnd.HasEvent("info: 130 notes imported, 0 skipped, 0 attachments copied.\n"));

    program.frontEnd.choices = {1, 0};  // HTML, this group
    program.form.Moving().ExportTo(QString::fromStdString(folder.FilePath("Web")));
    // Note 129 is the last of the 130 titles, so finding it shows that the index page reaches the
    // end of the group.
    QVERIFY(folder.Read("Web/Notes/index.html").find("Note 129") != std::string::npos);

    program.form.Moving().BackUpTo(QString::fromStdString(folder.FilePath("kb.tar.gz")));
    QVERIFY(!program.frontEnd.EventsStartingWith("info: 1").empty());
    QVERIFY(!folder.Read("kb.tar.gz").empty());
  }

  // Stop ends an import between two batches: what was written stays listed.
  void stopEndsAnImport() {
    TKnowledgeBaseFolder folder;
    folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Notes", "Posts"));
    folder.Write("Posts/Index.txt", "");
    for (int i = 0; i < 600; ++i)
      folder.Write("Source/" + std::to_string(1000 + i) + ".txt", "note " + std::to_string(i));
    TProgram program;
    program.frontEnd.onPendingEvents = [&] {
      // Stop is clicked only once it is enabled, so hook calls from outside the import do nothing.
      if (program.form.ToolBand()->sbStopSearch()->isEnabled())
        program.form.ToolBand()->sbStopSearch()->click();
    };
    program.frontEnd.choices = {1};
    program.frontEnd.yesNo = {false};
    program.form.Moving().ImportFrom(QString::fromStdString(folder.FilePath("Source")));
    const int listed = static_cast<int>(program.Titles().size());
    // Where the stop lands depends on the batches, so only the upper bound is fixed here.
    QVERIFY(listed < 600);
    // The rows in the window and the entries in the core's list must agree after a stop.
    QCOMPARE(static_cast<int>(program.kb.TopicList.Entries().Count()), listed);
  }
};

QTEST_MAIN(TMovingCommandsTest)
#include "moving_commands_test.moc"
