// The import window: choosing a source folder fills the source list, "Import now" copies
// the posts under new names, logs what happened and copies the attachments; read-only
// groups are refused.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/import_window.h"
#include "window_test_support.h"

using brindle::app::TFormImport;
using brindle::test::TKnowledgeBaseFolder;
using brindle::test::TProgram;
using brindle::test::WhenModalOpens;

class TImportWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void importsASmallFolder() {
    TKnowledgeBaseFolder folder;
    folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Notes", "Posts"));
    folder.Write("Posts/Index.txt", "tip_0041 : Existing\r\n");
    folder.Write("Posts/Attach/a.txt", "kept");
    folder.Write("Source/index.txt",
                 "7 : Seven\r\n7 : Seven\r\n8 : seven\r\nhello\r\n9 : Missing\r\nExisting\r\n");
    folder.Write("Source/tip_0007.txt", "post seven\r\n");
    folder.Write("Source/tip_0008.txt", "post eight\r\n");
    folder.Write("Source/Attach/a.txt", "replaced?");
    folder.Write("Source/Attach/b.txt", "new");
    TProgram program;

    QString caption, sourceList, log;
    WhenModalOpens([&](QWidget* modal) {
      auto* window = qobject_cast<TFormImport*>(modal);
      QVERIFY(window != nullptr);
      caption = window->windowTitle();
      window->LoadSourceList(QString::fromStdString(folder.FilePath("Source")));
      sourceList = window->MemoSrc->toPlainText();
      window->sbStartImport->click();
      log = window->Memo1->toPlainText();
      window->sbClose->click();
    });
    program.form.Commands().mnImportClick();

    QCOMPARE(caption, QString("Import to group: { Notes }"));
    QCOMPARE(sourceList.split('\n').size(), 6);
    QCOMPARE(log, QString("Successfully imported:\n"
                          "-----------------------\n"
                          "7 : Seven\n"
                          "7  Ignored: the group has a post of this title.\n"
                          "8 : seven\n"
                          "hello Failed: no such file.\n"
                          "9  Failed: no such file.\n"
                          "Existing Ignored: the group has a post of this title.\n"
                          "\n"
                          "Import finished!\n"
                          "4 files ignored!\n"
                          "2 files imported successfully!!\n"
                          "\n"
                          "Attachment file copy completed.\n"
                          "Total: 4 .\n"));
    QCOMPARE(folder.Read("Posts/tip_0042.txt"), std::string("post seven\r\n"));
    QCOMPARE(folder.Read("Posts/tip_0043.txt"), std::string("post eight\r\n"));
    QCOMPARE(folder.Read("Posts/Index.txt"),
             std::string("tip_0043 : seven\r\ntip_0042 : Seven\r\ntip_0041 : Existing\r\n"));
    QCOMPARE(folder.Read("Posts/Attach/a.txt"), std::string("kept"));
    QCOMPARE(folder.Read("Posts/Attach/b.txt"), std::string("new"));
    QCOMPARE(program.Titles(), QStringList({"seven", "Seven", "Existing"}));
  }

  void aSourceWithoutIndexLogsTheFailureAndCopiesNothing() {
    TKnowledgeBaseFolder folder;
    folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Notes", "Posts"));
    folder.Write("Empty/readme.txt", "no index here");
    folder.Write("Empty/Attach/a.txt", "attachment");
    TProgram program;
    QString log;
    WhenModalOpens([&](QWidget* modal) {
      auto* window = qobject_cast<TFormImport*>(modal);
      window->edPath->setText(QString::fromStdString(folder.FilePath("Empty")));
      window->MemoSrc->setPlainText("1 : One");
      window->sbStartImport->click();
      log = window->Memo1->toPlainText();
      window->sbClose->click();
    });
    program.form.Commands().mnImportClick();
    QCOMPARE(log, QString("Index.txt not found, Import failed."));
    QVERIFY(!folder.Exists("Posts/C_000001.txt"));
    QVERIFY(!folder.Exists("Posts/Attach/a.txt"));
    QVERIFY(program.frontEnd.EventsStartingWith("error: ").empty());
  }

  // A typed path is read before anything is imported: by Enter in the field, or by
  // "Import now" when the list was loaded from another folder (or from none).
  void aTypedPathIsLoadedBeforeImporting_data() {
    // QFETCH finds these columns by name and type, so both must match in the test function.
    QTest::addColumn<bool>("pressEnter");
    QTest::addColumn<bool>("loadedElsewhere");
    QTest::newRow("Enter") << true << false;
    QTest::newRow("Import now, nothing loaded") << false << false;
    QTest::newRow("Import now, another folder loaded") << false << true;
  }

  void aTypedPathIsLoadedBeforeImporting() {
    QFETCH(bool, pressEnter);
    QFETCH(bool, loadedElsewhere);
    TKnowledgeBaseFolder folder;
    folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Notes", "Posts"));
    folder.Write("Source/index.txt", "7 : Seven\r\n");
    folder.Write("Source/tip_0007.txt", "post seven\r\n");
    folder.Write("Other/index.txt", "8 : Eight\r\n");
    folder.Write("Other/tip_0008.txt", "post eight\r\n");
    TProgram program;
    QString sourceList, log;
    WhenModalOpens([&](QWidget* modal) {
      auto* window = qobject_cast<TFormImport*>(modal);
      if (loadedElsewhere)
        window->LoadSourceList(QString::fromStdString(folder.FilePath("Other")));
      window->edPath->setText(QString::fromStdString(folder.FilePath("Source")) + " ");
      if (pressEnter) {
        QTest::keyClick(window->edPath, Qt::Key_Return);
        sourceList = window->MemoSrc->toPlainText();
        QVERIFY(window->isVisible());
      }
      window->sbStartImport->click();
      log = window->Memo1->toPlainText();
      window->sbClose->click();
    });
    program.form.Commands().mnImportClick();
    if (pressEnter)
      QCOMPARE(sourceList, QString("7 : Seven"));
    QVERIFY2(log.contains("1 files imported successfully!!"), qPrintable(log));
    QCOMPARE(program.Titles(), QStringList({"Seven"}));
    QCOMPARE(folder.Read("Posts/C_000001.txt"), std::string("post seven\r\n"));
  }

  void readOnlyGroupsAreRefused_data() {
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("packed");
    QTest::addColumn<QString>("message");
    // A parked group is known by its packed value and has its own message; the other two are
    // refused for their category, with the group's name in the message.
    QTest::newRow("parked") << ""
                            << "On"
                            << "info: Can not import post to parked group!";
    QTest::newRow("sys") << "Sys"
                         << ""
                         << "info: Cannot import to this group {G}!";
    QTest::newRow("share") << "Share"
                           << ""
                           << "info: Cannot import to this group {G}!";
  }

  void readOnlyGroupsAreRefused() {
    QFETCH(QString, category);
    QFETCH(QString, packed);
    QFETCH(QString, message);
    TKnowledgeBaseFolder folder;
    folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("G", "Posts", category.toStdString(),
                                                            packed.toStdString()));
    TProgram program;
    program.form.Commands().mnImportClick();
    QVERIFY(program.frontEnd.HasEvent(message.toStdString()));
    QVERIFY(!program.form.Commands().FormImport()->isVisible());
  }
};

// Supplies main() with a QApplication. The moc file is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(TImportWindowTest)
#include "import_window_test.moc"
