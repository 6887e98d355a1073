// The full-text search index in the main window: "Build search index" with its progress,
// result and Stop; the build a full-text search starts in a group without an index; and the
// folder watch that hands changes made by other programs to the index before each search.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>

#include "search/query.h"
#include "search/search_index.h"
#include "window_test_support.h"

using brindle::TGroupSearchIndex;
using brindle::TQuery;
using brindle::test::TKnowledgeBaseFolder;
using brindle::test::TProgram;

namespace {

std::string PostName(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "C_%06d", n);
  return name;
}

// A group of `count` posts; post n's body is "body n wordNend" followed by `filler`.
void WriteGroup(const TKnowledgeBaseFolder& folder, int count, const std::string& filler = "") {
  folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Notes", "Posts"));
  std::string index;
  for (int n = count; n >= 1; --n) {
    index += PostName(n) + " : Post " + std::to_string(n) + "\r\n";
    folder.Write("Posts/" + PostName(n) + ".txt",
                 "body " + std::to_string(n) + " word" + std::to_string(n) + "end" + filler);
  }
  folder.Write("Posts/Index.txt", index);
}

QString StatusText(const TProgram& program) {
  return program.form.Status->text();
}

void FullTextSearch(TProgram& program, const QString& text) {
  program.form.cbFullSearch->setChecked(true);
  program.form.Edit1->setText(text);
  program.form.sbGoSearchClick();
}

// Whether the index, asked directly, names `post` as a candidate for `query`.
bool IndexNames(TProgram& program, const std::string& query, const std::string& post) {
  TGroupSearchIndex* index = program.kb.SearchIndex();
  const auto candidates = index->Candidates(TQuery(query), 10);
  return candidates.has_value() && candidates->MayMatch(post);
}

}  // namespace

class TSearchIndexWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void buildSearchIndexFromTheOptionsMenu() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder, 30);
    QTemporaryDir cache;
    TProgram program(cache.path().toStdString());
    QTRY_COMPARE(StatusText(program), QString("  Total 30 topics."));

    QAction* entry = nullptr;
    for (QAction* action : program.form.menuSetting->actions()) {
      if (action->objectName() == "mnBuildIndex")
        entry = action;
    }
    QVERIFY(entry != nullptr);
    entry->trigger();
    QVERIFY(program.form.IndexBuildRunning());
    QVERIFY(program.form.sbStopSearch->isEnabled());
    QTRY_COMPARE(StatusText(program), QString("  Search index ready: 30 posts."));
    QVERIFY(!program.form.IndexBuildRunning());
    QVERIFY(!program.form.sbStopSearch->isEnabled());
    QVERIFY(program.kb.SearchIndex()->Ready());
  }

  void stopEndsTheBuildAndTheNextBuildContinues() {
    TKnowledgeBaseFolder folder;
    // Enough posts that the build is still in its first batch when Stop comes.
    WriteGroup(folder, 1500, std::string(2000, 'x'));
    QTemporaryDir cache;
    TProgram program(cache.path().toStdString());
    QTRY_COMPARE(StatusText(program), QString("  Total 1500 topics."));

    program.form.mnBuildIndexClick();
    program.form.sbStopSearchClick();
    QTRY_COMPARE(StatusText(program), QString("  Search index build stopped."));
    QVERIFY(!program.kb.SearchIndex()->Ready());
    QVERIFY(!program.form.sbStopSearch->isEnabled());

    // A stopped build is not started again by a search; the menu entry continues it.
    FullTextSearch(program, "body");
    QVERIFY(!program.form.IndexBuildRunning());
    program.form.mnBuildIndexClick();
    QTRY_VERIFY_WITH_TIMEOUT(!program.form.IndexBuildRunning(), 60000);
    QCOMPARE(StatusText(program), QString("  Search index ready: 1500 posts."));
  }

  void aFullTextSearchWithoutAnIndexStartsBuildingOne() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder, 10);
    QTemporaryDir cache;
    TProgram program(cache.path().toStdString());
    QTRY_COMPARE(StatusText(program), QString("  Total 10 topics."));

    // A search by title does not start a build; a full-text search does.
    program.form.Edit1->setText("body");
    program.form.sbGoSearchClick();
    QVERIFY(!program.form.IndexBuildRunning());
    FullTextSearch(program, "word7end");
    QCOMPARE(program.Column(2), QStringList{"C_000007"});
    QVERIFY(program.form.IndexBuildRunning());
    QTRY_COMPARE(StatusText(program), QString("  Search index ready: 10 posts."));

    // The next search goes through the index and finds the same.
    FullTextSearch(program, "word7end");
    QCOMPARE(program.Column(2), QStringList{"C_000007"});
    QVERIFY(IndexNames(program, "word7end", "C_000007"));
    QVERIFY(!IndexNames(program, "word7end", "C_000006"));
    QVERIFY(!program.form.IndexBuildRunning());
  }

  void changesByOtherProgramsAreFoundAtTheNextSearch() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder, 10);
    QTemporaryDir cache;
    TProgram program(cache.path().toStdString());
    QTRY_COMPARE(StatusText(program), QString("  Total 10 topics."));
    program.form.mnBuildIndexClick();
    QTRY_VERIFY(!program.form.IndexBuildRunning());
    FullTextSearch(program, "word3end");  // the index compares the stamps once
    QCOMPARE(program.Column(2), QStringList{"C_000003"});

    // Written just before the search, with no event handled in between.
    folder.Write("Posts/C_000003.txt", "zebrafish now");
    FullTextSearch(program, "zebrafish");
    QCOMPARE(program.Column(2), QStringList{"C_000003"});
    QVERIFY(IndexNames(program, "zebrafish", "C_000003"));
    QVERIFY(!IndexNames(program, "word3end", "C_000003"));

    // Written while the program waits for events: the watch reports it by itself.
    folder.Write("Posts/C_000005.txt", "quagga too");
    QTest::qWait(100);
    FullTextSearch(program, "quagga");
    QCOMPARE(program.Column(2), QStringList{"C_000005"});
    QVERIFY(IndexNames(program, "quagga", "C_000005"));

    // A removed post file.
    QFile::remove(QString::fromStdString(folder.FilePath("Posts/C_000005.txt")));
    FullTextSearch(program, "quagga");
    QVERIFY(program.Column(2).isEmpty());
    QVERIFY(!IndexNames(program, "quagga", "C_000005"));
  }
};

QTEST_MAIN(TSearchIndexWindowTest)
#include "search_index_window_test.moc"
