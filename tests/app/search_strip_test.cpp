// The search strip: Auto Locate and its timer, the search at a trailing blank, Enter, Stop
// and All during a running full-text search, and the guard against a second search.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <utility>
#include <vector>

#include "app/import_window.h"
#include "app/main_commands.h"
#include "app/topic_model.h"
#include "window_test_support.h"

using brindle::test::TKnowledgeBaseFolder;
using brindle::test::TProgram;

namespace {

// The word "abc" stands in the title of tip_0003 but only in the body of tip_0001, so a search by
// title lists one post and a full-text search lists two.
void WriteSmallGroup(const TKnowledgeBaseFolder& folder) {
  folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Notes", "Posts"));
  folder.Write("Posts/Index.txt",
               "tip_0003 : abc in a title\r\ntip_0002 : Form create\r\ntip_0001 : other\r\n");
  folder.Write("Posts/tip_0001.txt", "the body says abc\r\n");
}

// A group of `count` posts; every tenth body holds "needle".
void WriteLargeGroup(const TKnowledgeBaseFolder& folder, int count) {
  folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Big", "Posts"));
  std::string index;
  // Counting down writes the index with the greatest name first, which is the order the list
  // shows.
  for (int i = count; i >= 1; --i) {
    char name[16];
    std::snprintf(name, sizeof name, "C_%06d", i);
    index += std::string(name) + " : Post " + std::to_string(i) + "\r\n";
    // One post in ten is a hit: 3000 posts give 300 hits, and the first one written, C_003000, is
    // among them.
    folder.Write(std::string("Posts/") + name + ".txt",
                 i % 10 == 0 ? "a needle in here\r\n" : "nothing\r\n");
  }
  folder.Write("Posts/Index.txt", index);
}

// The status line puts two blanks before its text; they are added here, so callers pass the bare
// words.
bool StatusStartsWith(const TProgram& program, const char* text) {
  return program.form.Status()->text().startsWith(QString("  ") + text);
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake. The tests share no state. Each declares its folder before its program, so the folder
// outlives the program that works in it.
class TSearchStripTest : public QObject {
  Q_OBJECT

 private slots:
  void typingArmsTheTimerAndItsShotSearches() {
    TKnowledgeBaseFolder folder;
    WriteSmallGroup(folder);
    TProgram program;
    // The start-up search uses this same timer. Without the wait, the check after typing could see
    // the start-up shot still pending and pass although the keys armed nothing.
    QTRY_VERIFY(!program.form.SearchBar().Timer1()->isActive());  // the start-up search has run

    QTest::keyClicks(program.form.SearchBar().Edit1(), "abc");
    QVERIFY(program.form.SearchBar().Timer1()->isActive());
    QCOMPARE(program.form.SearchBar().Timer1()->interval(), 300);
    QVERIFY(program.form.SearchBar().Timer1()->isSingleShot());
    QCOMPARE(program.Titles().size(), 3);  // nothing searched yet

    // The retrying check lets events run, which gives the timer its chance to fire; a plain
    // QVERIFY here would look too early.
    QTRY_VERIFY(StatusStartsWith(program, "Search finished!"));
    // tip_0001 stays out because it has the word only in its body: Auto Locate searched by title.
    QCOMPARE(program.Titles(), QStringList({"abc in a title"}));
  }

  void aTrailingBlankSearchesAtOnce() {
    TKnowledgeBaseFolder folder;
    WriteSmallGroup(folder);
    TProgram program;
    QTRY_VERIFY(!program.form.SearchBar().Timer1()->isActive());

    // The four letters arm the timer, then the blank searches inside its own key press. That is
    // why the timer must be idle again and the result is compared without waiting.
    QTest::keyClicks(program.form.SearchBar().Edit1(), "form ");
    QVERIFY(!program.form.SearchBar().Timer1()->isActive());
    QCOMPARE(program.Titles(), QStringList({"Form create"}));
    QVERIFY(StatusStartsWith(program, "Search finished!  1 results in topics, time spent: "));

    // Emptying the box shows the whole list again.
    program.form.SearchBar().Edit1()->clear();
    QCOMPARE(program.Titles().size(), 3);
  }

  // Each row has just one reason to stay quiet: Auto Locate is off for a search by title, or it is
  // on but full text is checked. Either reason must be enough by itself.
  void autoLocateStaysQuietWhenOffOrForFullText_data() {
    QTest::addColumn<bool>("autoLocate");
    QTest::addColumn<bool>("fullText");
    QTest::newRow("auto locate off") << false << false;
    QTest::newRow("full text checked") << true << true;
  }

  void autoLocateStaysQuietWhenOffOrForFullText() {
    QFETCH(bool, autoLocate);
    QFETCH(bool, fullText);
    TKnowledgeBaseFolder folder;
    WriteSmallGroup(folder);
    TProgram program;
    QTRY_VERIFY(!program.form.SearchBar().Timer1()->isActive());
    program.form.Menus().mnAutoSearch()->setChecked(autoLocate);
    program.form.SearchBar().cbFullSearch()->setChecked(fullText);

    // The text ends with a blank on purpose, so this covers both ways typing can start a search:
    // the timer and the search at the blank.
    QTest::keyClicks(program.form.SearchBar().Edit1(), "abc ");
    QVERIFY(!program.form.SearchBar().Timer1()->isActive());
    QCOMPARE(program.Titles().size(), 3);

    // Enter searches.
    QTest::keyClick(program.form.SearchBar().Edit1(), Qt::Key_Return);
    // Full text finds tip_0003 by title and tip_0001 by body; without it only tip_0003 is left.
    QCOMPARE(program.Titles().size(), fullText ? 2 : 1);
    QCOMPARE(program.form.List()
                 .TopicView()
                 ->model()
                 ->index(0, 1)
                 .data(brindle::app::TTopicModel::kMarkedRole)
                 .toBool(),
             true);
  }

  void deletingInAFilteredViewKeepsTheOtherHits() {
    TKnowledgeBaseFolder folder;
    folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Notes", "Posts"));
    folder.Write("Posts/Index.txt",
                 "tip_0005 : keep five\r\ntip_0004 : four\r\ntip_0003 : keep three\r\n"
                 "tip_0002 : two\r\ntip_0001 : keep one\r\n");
    for (const char* name : {"tip_0001", "tip_0002", "tip_0003", "tip_0004", "tip_0005"}) {
      folder.Write(std::string("Posts/") + name + ".txt", "text\r\n");
    }
    TProgram program;
    QTRY_VERIFY(!program.form.SearchBar().Timer1()->isActive());
    program.form.SearchBar().Edit1()->setText("keep");
    program.form.SearchBar().sbGoSearchClick();
    QCOMPARE(program.Titles(), QStringList({"keep five", "keep three", "keep one"}));

    // Row 1 of the view is "keep three", but entry 1 of the whole list is "four". A delete that
    // took the view's row for a list position would remove the wrong post.
    program.form.List().SelectRow(1);
    program.frontEnd.yesNo = {true};
    program.form.Commands().piDeleteClick();

    QVERIFY(!folder.Exists("Posts/tip_0003.txt"));
    QCOMPARE(program.Titles(), QStringList({"keep five", "keep one"}));
    QCOMPARE(program.Column(2), QStringList({"tip_0005", "tip_0001"}));
    // The saved index must still hold "four" and "two", which the filter hides, and keep its
    // order: only the deleted line goes.
    QCOMPARE(folder.Read("Posts/Index.txt"),
             std::string("tip_0005 : keep five\r\ntip_0004 : four\r\ntip_0002 : two\r\n"
                         "tip_0001 : keep one\r\n"));

    // A listed post without its file is removed after its own question.
    QFile::remove(QString::fromStdString(folder.FilePath("Posts/tip_0005.txt")));
    program.form.List().SelectRow(0);
    program.frontEnd.yesNo = {true};
    program.form.Commands().piDeleteClick();
    QVERIFY(program.frontEnd.HasEvent("question: Delete this empty post? -> yes"));
    QCOMPARE(program.Titles(), QStringList({"keep one"}));
  }

  void checkDuplicatePostsShowsThePairs() {
    TKnowledgeBaseFolder folder;
    folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Notes", "Posts"));
    folder.Write("Posts/Index.txt",
                 "tip_0003 : Copy\r\ntip_0002 : Different\r\ntip_0001 : Original\r\n");
    folder.Write("Posts/tip_0001.txt", "how to free a list of objects\r\n");
    folder.Write("Posts/tip_0002.txt", "format a date as text\r\n");
    // This body differs from that of tip_0001 only in leading blanks and trailing line ends, which
    // the check must ignore to call the two a pair.
    folder.Write("Posts/tip_0003.txt", "  how to free a list of objects\r\n\r\n");
    TProgram program;
    QTRY_VERIFY(!program.form.SearchBar().Timer1()->isActive());
    program.form.Menus().mnCheckDup()->trigger();
    // The list runs greatest name first: the later post of the pair is the original.
    QCOMPARE(program.Titles(), QStringList({"Copy", "Original"}));
    const QAbstractItemModel* model = program.form.List().TopicView()->model();
    QVERIFY(!model->index(0, 1).data(brindle::app::TTopicModel::kMarkedRole).toBool());
    QVERIFY(model->index(1, 1).data(brindle::app::TTopicModel::kMarkedRole).toBool());
    // The count is of duplicates, not of rows: one pair fills two rows and counts once.
    QVERIFY(StatusStartsWith(program, "Done! Total 1 duplicate posts."));
    QVERIFY(!program.form.ToolBand()->sbStopSearch()->isEnabled());
  }

  void stopDuringAFullTextSearchKeepsTheHitsFound() {
    TKnowledgeBaseFolder folder;
    WriteLargeGroup(folder, 3000);
    TProgram program;
    QTRY_VERIFY(!program.form.SearchBar().Timer1()->isActive());
    program.form.SearchBar().cbFullSearch()->setChecked(true);
    program.form.SearchBar().Edit1()->setText("needle");

    // Stop as soon as the running search has found something.
    bool busyShown = false;
    // The hook runs inside the search's own call, whenever the search lets pending events through.
    // It waits until a search is busy and has a hit, and acts on the first such moment only, since
    // busyShown then bars further clicks.
    program.frontEnd.onPendingEvents = [&program, &busyShown] {
      if (!program.form.SearchBar().SearchBusy() || program.kb.TopicList.Hits().Count() == 0 ||
          busyShown) {
        return;
      }
      // Both signs of a running search are read before the click, because Stop may switch them off
      // at once.
      busyShown = program.form.ToolBand()->sbStopSearch()->isEnabled() &&
                  program.form.AnimateFind()->isVisible();
      program.form.ToolBand()->sbStopSearch()->click();
    };
    // The call returns when the stopped search has ended, so the checks below need no waiting.
    program.form.SearchBar().sbGoSearchClick();

    QVERIFY(busyShown);
    QVERIFY(!program.form.ToolBand()->sbStopSearch()->isEnabled());
    QVERIFY(!program.form.AnimateFind()->isVisible());
    const int rows = program.form.List().TopicView()->model()->rowCount();
    QCOMPARE(rows, program.kb.TopicList.Hits().Count());
    QVERIFY(program.kb.TopicList.Filtered());
    QVERIFY(rows > 0);
    // All 300 hits would mean that the search ran to its end in spite of Stop.
    QVERIFY(rows < 300);
    for (const QString& title : program.Titles()) {
      // A title such as "Post 2990" yields 2990 after its first blank; a number not divisible by
      // ten would be a post without the word.
      QVERIFY(title.section(' ', 1).toInt() % 10 == 0);
    }
  }

  void allDuringASearchShowsTheWholeList() {
    TKnowledgeBaseFolder folder;
    WriteLargeGroup(folder, 2000);
    TProgram program;
    QTRY_VERIFY(!program.form.SearchBar().Timer1()->isActive());
    program.form.SearchBar().cbFullSearch()->setChecked(true);
    program.form.SearchBar().Edit1()->setText("needle");
    int searchesStarted = 0;
    bool allClicked = false;
    program.frontEnd.onPendingEvents = [&program, &searchesStarted, &allClicked] {
      if (!program.form.SearchBar().SearchBusy() || allClicked)
        return;
      program.form.SearchBar().sbGoSearchClick();  // dropped: a search runs
      searchesStarted =
          static_cast<int>(program.frontEnd.EventsStartingWith("status: Start search...").size());
      // Set before the click, so that the hook does nothing if the click lets events through and
      // enters it again.
      allClicked = true;
      program.form.ToolBand()->sbListAll()->click();
    };
    program.form.SearchBar().sbGoSearchClick();
    QCOMPARE(searchesStarted, 1);
    // The interrupted search must not put its hits back over the list that All has shown: 2000
    // rows, not the 200 posts that hold the word.
    QVERIFY(!program.kb.TopicList.Filtered());
    QCOMPARE(program.form.List().TopicView()->model()->rowCount(), 2000);
  }

  // While a command asks its question, nothing runs yet: Stop is off and no busy bar shows.
  void aQuestionShowsNoOperationRunning() {
    TKnowledgeBaseFolder folder;
    WriteLargeGroup(folder, 300);
    TProgram program;
    program.form.List().SelectRow(0);
    std::vector<std::string> busyAtQuestion;
    // The state is read at the very moment a question is asked. The latest logged event is kept
    // rather than a flag, so a failure shows where it happened.
    program.frontEnd.onQuestion = [&] {
      if (program.form.ToolBand()->sbStopSearch()->isEnabled() ||
          program.form.AnimateFind()->isVisible())
        busyAtQuestion.push_back(program.frontEnd.events.back());
    };
    brindle::app::TMainCommands& commands = program.form.Commands();
    commands.mnMakePackClick();
    commands.mnUploadAllClick();
    commands.piDeleteClick();
    // Three commands, three questions: without this count the empty list below would also pass if
    // nothing had been asked.
    QCOMPARE(program.frontEnd.EventsStartingWith("question: ").size(), size_t{3});
    QCOMPARE(busyAtQuestion, std::vector<std::string>{});
  }

  // Every command that starts a long operation, clicked while a search processes its
  // pending events, is refused with one status line: it asks nothing and touches nothing.
  void everyLongCommandIsRefusedWhileASearchRuns() {
    TKnowledgeBaseFolder folder;
    WriteLargeGroup(folder, 300);
    TProgram program;
    QTRY_VERIFY(!program.form.SearchBar().Timer1()->isActive());
    // The import click below goes through FormImport(), so the dialogs are created before the
    // search starts.
    program.form.Commands().CreateDialogs();
    program.form.List().SelectRow(0);
    // One yes for each of the six commands. A command that slipped past the refusal would get its
    // answer and go on, and the shorter list would give it away at the end.
    program.frontEnd.yesNo = {true, true, true, true, true, true};
    program.form.SearchBar().cbFullSearch()->setChecked(true);
    program.form.SearchBar().Edit1()->setText("needle");
    brindle::app::TMainCommands& commands = program.form.Commands();
    const std::vector<std::pair<const char*, std::function<void()>>> clicks = {
        {"park", [&] { commands.mnMakePackClick(); }},
        {"upload all", [&] { commands.mnUploadAllClick(); }},
        {"upload one", [&] { commands.piUploadOneClick(); }},
        {"download", [&] { commands.mnShareDownloadClick(); }},
        {"import", [&] { commands.FormImport()->sbStartImportClick(); }},
        {"duplicate check", [&] { program.form.SearchBar().mnCheckDupClick(); }},
    };
    const std::string refusal =
        "status: A search is running: wait until it has finished, or press Stop.";
    std::vector<std::string> refused;
    program.frontEnd.onPendingEvents = [&] {
      if (!refused.empty())
        return;
      for (const auto& [name, click] : clicks) {
        // Emptying the log before each click leaves only what that click caused. The comparison
        // with a list of one then fails on an extra question or status line as well as on a
        // missing refusal.
        program.frontEnd.events.clear();
        click();
        if (program.frontEnd.events == std::vector<std::string>{refusal})
          refused.push_back(name);
        else
          qWarning() << name << "gave" << program.frontEnd.events.size() << "events";
      }
    };
    program.form.SearchBar().sbGoSearchClick();
    // Equal counts also prove that the hook ran at all; had the search never let events through,
    // the list would be empty.
    QCOMPARE(refused.size(), clicks.size());
    QCOMPARE(program.frontEnd.yesNo.size(), size_t{6});  // no question was asked
    // The refused commands must leave no trace either: no post is gone, the group is not parked
    // and no operation is left running.
    QCOMPARE(program.kb.TopicList.Entries().Count(), 300);
    QVERIFY(!program.kb.Catalogue.IsParkedGroup());
    QVERIFY(!program.kb.Operations().Busy());
  }
};

QTEST_MAIN(TSearchStripTest)
#include "search_strip_test.moc"
