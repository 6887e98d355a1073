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

#include "catalogue/post_operations.h"
#include "index/index_store.h"
#include "index/query.h"
#include "index/search_index.h"
#include "index/trigram_text.h"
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
  return program.form.Status()->text();
}

void FullTextSearch(TProgram& program, const QString& text) {
  program.form.SearchBar().cbFullSearch()->setChecked(true);
  program.form.SearchBar().Edit1()->setText(text);
  program.form.SearchBar().sbGoSearchClick();
}

// Whether the index, asked directly, names `post` as a candidate for `query`.
bool IndexNames(TProgram& program, const std::string& query, const std::string& post) {
  TGroupSearchIndex* index = program.kb.SearchIndex();
  const auto candidates = index->Candidates(TQuery(query), 10);
  return candidates.has_value() && candidates->MayMatch(post);
}

// The posts the index file names for `word`, read through a connection of its own, so that
// nothing is refreshed first.
QStringList IndexedNames(TProgram& program, const std::string& word) {
  QStringList names;
  for (const std::string& name : brindle::TIndexStore(program.kb.SearchIndex()->FilePath())
                                     .Candidates(brindle::RequiredTrigramsQuery({word})))
    names << QString::fromStdString(name);
  names.sort();
  return names;
}

// Builds the index of the group in `folder` in a program run of its own.
void BuildIndexInAnEarlierRun(const QTemporaryDir& cache) {
  TProgram earlier(cache.path().toStdString());
  earlier.form.IndexStatus().mnBuildIndexClick();
  QTRY_VERIFY(!earlier.form.IndexStatus().IndexBuildRunning());
  QVERIFY(earlier.kb.SearchIndex()->Ready());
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
    for (QAction* action : program.form.Menus().menuSetting()->actions()) {
      if (action->objectName() == "mnBuildIndex")
        entry = action;
    }
    QVERIFY(entry != nullptr);
    entry->trigger();
    QVERIFY(program.form.IndexStatus().IndexBuildRunning());
    QVERIFY(program.form.ToolBand()->sbStopSearch()->isEnabled());
    QTRY_COMPARE(StatusText(program), QString("  Search index ready: 30 posts."));
    QVERIFY(!program.form.IndexStatus().IndexBuildRunning());
    QVERIFY(!program.form.ToolBand()->sbStopSearch()->isEnabled());
    QVERIFY(program.kb.SearchIndex()->Ready());
  }

  void stopEndsTheBuildAndTheNextBuildContinues() {
    TKnowledgeBaseFolder folder;
    // Enough posts that the build is still in its first batch when Stop comes.
    WriteGroup(folder, 1500, std::string(2000, 'x'));
    QTemporaryDir cache;
    TProgram program(cache.path().toStdString());
    QTRY_COMPARE(StatusText(program), QString("  Total 1500 topics."));

    program.form.IndexStatus().mnBuildIndexClick();
    program.form.SearchBar().sbStopSearchClick();
    QTRY_COMPARE(StatusText(program), QString("  Search index build stopped."));
    QVERIFY(!program.kb.SearchIndex()->Ready());
    QVERIFY(!program.form.ToolBand()->sbStopSearch()->isEnabled());

    // A stopped build is not started again by a search; the menu entry continues it.
    FullTextSearch(program, "body");
    QVERIFY(!program.form.IndexStatus().IndexBuildRunning());
    program.form.IndexStatus().mnBuildIndexClick();
    QTRY_VERIFY_WITH_TIMEOUT(!program.form.IndexStatus().IndexBuildRunning(), 60000);
    QCOMPARE(StatusText(program), QString("  Search index ready: 1500 posts."));
  }

  void aFullTextSearchWithoutAnIndexStartsBuildingOne() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder, 10);
    QTemporaryDir cache;
    TProgram program(cache.path().toStdString());
    QTRY_COMPARE(StatusText(program), QString("  Total 10 topics."));

    // A search by title does not start a build; a full-text search does.
    program.form.SearchBar().Edit1()->setText("body");
    program.form.SearchBar().sbGoSearchClick();
    QVERIFY(!program.form.IndexStatus().IndexBuildRunning());
    FullTextSearch(program, "word7end");
    QCOMPARE(program.Column(2), QStringList{"C_000007"});
    QVERIFY(program.form.IndexStatus().IndexBuildRunning());
    // The search's count stays the last word when the build ends after it.
    const QString found = StatusText(program);
    QVERIFY2(found.startsWith("  Search finished!  0 results in topics,  1 results in files."),
             qPrintable(found));
    QTRY_VERIFY(!program.form.IndexStatus().IndexBuildRunning());
    QCOMPARE(StatusText(program), found);

    // The next search goes through the index and finds the same.
    FullTextSearch(program, "word7end");
    QCOMPARE(program.Column(2), QStringList{"C_000007"});
    QVERIFY(IndexNames(program, "word7end", "C_000007"));
    QVERIFY(!IndexNames(program, "word7end", "C_000006"));
    QVERIFY(!program.form.IndexStatus().IndexBuildRunning());
  }

  // A full-text search of every group builds the groups' missing indexes one after another;
  // its count stays the last word through all of them.
  void aSearchOfEveryGroupKeepsItsCountWhileTheIndexesAreBuilt() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder, 10);
    folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Notes", "Posts") +
                                    TKnowledgeBaseFolder::Group("More", "More"));
    folder.Write("More/C_000001.txt", "word7end in the other group");
    folder.Write("More/Index.txt", "C_000001 : Other\r\n");
    QTemporaryDir cache;
    TProgram program(cache.path().toStdString());
    QTRY_COMPARE(StatusText(program), QString("  Total 10 topics."));
    program.form.SearchBar().cbEveryGroup()->setChecked(true);
    FullTextSearch(program, "word7end");
    QVERIFY(program.form.IndexStatus().IndexBuildRunning());
    const QString found = StatusText(program);
    QVERIFY2(found.contains("2 posts in 2 groups"), qPrintable(found));
    QTRY_VERIFY(!program.form.IndexStatus().IndexBuildRunning());
    QCOMPARE(StatusText(program), found);
  }

  void aGroupThatOpensIsCheckedInTheBackground() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder, 10);
    QTemporaryDir cache;
    BuildIndexInAnEarlierRun(cache);
    folder.Write("Posts/C_000004.txt", "okapi here");  // while the program was not running

    TProgram program(cache.path().toStdString());
    QVERIFY(program.form.IndexStatus().IndexCheckRunning());
    QVERIFY(!program.kb.SearchIndex()->Fresh());
    // Meanwhile searches read every post: they do not compare the stamps themselves.
    FullTextSearch(program, "okapi");
    QCOMPARE(program.Column(2), QStringList{"C_000004"});
    QVERIFY(!program.kb.SearchIndex()->Fresh());
    QVERIFY(!program.form.IndexStatus().IndexBuildRunning());
    QTRY_VERIFY(!program.form.IndexStatus().IndexCheckRunning());
    QVERIFY(program.kb.SearchIndex()->Fresh());
    // The worker indexed the change; the check says nothing and leaves Stop alone.
    QCOMPARE(IndexedNames(program, "okapi"), QStringList{"C_000004"});
    QVERIFY(!StatusText(program).contains("index"));
    QVERIFY(!program.form.ToolBand()->sbStopSearch()->isEnabled());

    // Saved by the program itself: in the index at once.
    brindle::TOpenPost post{folder.FilePath("Posts/C_000007.txt"), 3};
    QVERIFY(brindle::SavePost(program.kb, post, {"", "okapi saved", true, false}).Saved);
    QCOMPARE(IndexedNames(program, "okapi"), (QStringList{"C_000004", "C_000007"}));
    // Changed by another program: read before the next search, the index still fresh.
    folder.Write("Posts/C_000002.txt", "okapi outside");
    FullTextSearch(program, "okapi");
    QCOMPARE(program.Column(2), (QStringList{"C_000007", "C_000004", "C_000002"}));
    QVERIFY(program.kb.SearchIndex()->Fresh());
    QCOMPARE(IndexedNames(program, "okapi"), (QStringList{"C_000002", "C_000004", "C_000007"}));
  }

  void aGroupOpenedDuringAnotherGroupsCheckIsCheckedAfterIt() {
    TKnowledgeBaseFolder folder;
    folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("One", "Posts\\One") +
                                    TKnowledgeBaseFolder::Group("Two", "Posts\\Two"));
    for (const char* group : {"One", "Two"}) {
      folder.Write(std::string("Posts/") + group + "/Index.txt", "C_000001 : First\r\n");
      folder.Write(std::string("Posts/") + group + "/C_000001.txt", std::string("body ") + group);
    }
    QTemporaryDir cache;
    {
      TProgram earlier(cache.path().toStdString());
      for (int group : {1, 2}) {
        earlier.kb.GroupItemClick(group);
        QTRY_VERIFY(!earlier.form.IndexStatus().IndexCheckRunning());
        earlier.form.IndexStatus().mnBuildIndexClick();
        QTRY_VERIFY(!earlier.form.IndexStatus().IndexBuildRunning());
      }
    }
    folder.Write("Posts/Two/C_000001.txt", "gnu in two");

    // The program opens group One and starts checking it; group Two, chosen at once, is
    // checked once that check has ended.
    TProgram program(cache.path().toStdString());
    QCOMPARE(program.kb.Catalogue.GroupName(), std::string("One"));
    QVERIFY(program.form.IndexStatus().IndexCheckRunning());
    program.kb.GroupItemClick(2);
    QVERIFY(!program.kb.SearchIndex()->Fresh());
    QTRY_VERIFY(program.kb.SearchIndex()->Fresh());
    QVERIFY(!program.form.IndexStatus().IndexCheckRunning());
    QCOMPARE(IndexedNames(program, "gnu"), QStringList{"C_000001"});
    FullTextSearch(program, "gnu");
    QCOMPARE(program.Column(2), QStringList{"C_000001"});
  }

  void changesByOtherProgramsAreFoundAtTheNextSearch() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder, 10);
    QTemporaryDir cache;
    TProgram program(cache.path().toStdString());
    QTRY_COMPARE(StatusText(program), QString("  Total 10 topics."));
    program.form.IndexStatus().mnBuildIndexClick();
    QTRY_VERIFY(!program.form.IndexStatus().IndexBuildRunning());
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
