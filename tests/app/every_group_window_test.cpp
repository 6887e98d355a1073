// The search of every group in the main window: the scope check box and Ctrl+Shift+F with
// its setting, the Group column, opening a hit of another group by that group's rules, Go to
// its group, the status of a search of this group that finds nothing, and full text that
// follows typing once the index is fresh.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "app/index_status.h"
#include "app/main_commands.h"
#include "app/main_menus.h"
#include "app/preview_pane.h"
#include "app/topic_model.h"
#include "catalogue/index_source.h"
#include "index/search_index.h"
#include "postwindow/post_editor.h"
#include "postwindow/post_window.h"
#include "search/every_group_search.h"
#include "window_test_support.h"

using brindle::app::TTopicModel;
using brindle::postwindow::TForm2;
using brindle::test::TKnowledgeBaseFolder;
using brindle::test::TProgram;
using brindle::test::WhenModalOpens;

namespace {

// Group 1 (current) holds nothing about RAII; group 2 and the sharing group 3 do.
void WriteGroups(const TKnowledgeBaseFolder& folder) {
  folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Delphi", "Delphi") +
                                  TKnowledgeBaseFolder::Group("C++", "Cpp") +
                                  TKnowledgeBaseFolder::Group("Shared", "Shared", "Share"));
  folder.Write("Delphi/Index.txt", "C_000002 : Forms\r\nC_000001 : Units\r\n");
  folder.Write("Delphi/C_000001.txt", "unit text\r\n");
  folder.Write("Delphi/C_000002.txt", "form text\r\n");
  folder.Write("Cpp/Index.txt", "C_000002 : RAII and scope guards\r\nC_000001 : Templates\r\n");
  folder.Write("Cpp/C_000002.txt", "destructors release\r\n");
  folder.Write("Shared/Index.txt", "S_000007 : Shared RAII notes\r\n");
  folder.Write("Shared/S_000007.txt", "shared text\r\n");
}

QString StatusText(const TProgram& program) {
  return program.form.Status()->text().trimmed();
}

bool GroupColumnShown(const TProgram& program) {
  const QTableView* view = program.form.List().TopicView();
  return view->model()->columnCount() > TTopicModel::kGroupColumn &&
         !view->isColumnHidden(TTopicModel::kGroupColumn);
}

// Opens the selected row with `open` and hands the post window to `check`.
void OpenWith(const std::function<void()>& open, std::function<void(TForm2*)> check) {
  bool opened = false;
  WhenModalOpens([&opened, check = std::move(check)](QWidget* modal) {
    auto* window = qobject_cast<TForm2*>(modal);
    QVERIFY(window != nullptr);
    opened = true;
    check(window);
    window->RichEdit1->document()->setModified(false);
    window->SetSaveEnabled(false);
    window->sbClose->click();
  });
  open();
  QVERIFY(opened);
}

// Once the start's own search is over, searches every group for "raii": a hit in two groups.
void SearchEveryGroupForRaii(TProgram& program) {
  QTRY_VERIFY(!program.form.SearchBar().Timer1()->isActive());
  program.form.SearchBar().cbEveryGroup()->setChecked(true);
  program.form.SearchBar().Edit1()->setText("raii");
  program.form.SearchBar().sbGoSearchClick();
}

// Whether a picture was put in (before an attachment marker).
bool HasPicture(const QTextDocument& document) {
  return document.toRawText().contains(QChar::ObjectReplacementCharacter);
}

}  // namespace

class TEveryGroupWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void theScopeKeyAndTheGroupColumn() {
    TKnowledgeBaseFolder folder;
    WriteGroups(folder);
    TProgram program;
    QTRY_VERIFY(!program.form.SearchBar().Timer1()->isActive());
    QVERIFY(!program.form.SearchBar().cbEveryGroup()->isChecked());
    program.form.SearchBar().Edit1()->setText("raii");

    // This group alone finds nothing, and says what the others hold.
    program.form.SearchBar().sbGoSearchClick();
    QCOMPARE(program.Titles(), QStringList());
    QCOMPARE(StatusText(program),
             QString("Nothing here in Delphi; other groups hold 2 posts for it (Ctrl+Shift+F "
                     "searches every group)."));

    QTest::keyClick(&program.form, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(program.form.SearchBar().cbEveryGroup()->isChecked());
    QVERIFY(program.kb.Settings.SearchEveryGroup);
    QCOMPARE(program.Titles(), QStringList({"RAII and scope guards", "Shared RAII notes"}));
    QCOMPARE(program.Column(TTopicModel::kGroupColumn), QStringList({"C++", "Shared"}));
    QVERIFY(GroupColumnShown(program));
    QVERIFY(StatusText(program).startsWith("Search finished!  2 posts in 2 groups, "));
    QCOMPARE(program.kb.Catalogue.CurrentGroup(), 1);  // the current group stays

    // Hits of one group only: no Group column.
    program.form.SearchBar().Edit1()->setText("templates");
    program.form.SearchBar().sbGoSearchClick();
    QCOMPARE(program.Titles(), QStringList({"Templates"}));
    QVERIFY(!GroupColumnShown(program));
    QVERIFY(program.form.List().piGoToGroup()->isVisible());

    // All shows the current group's list again.
    program.form.SearchBar().sbListAllClick();
    QCOMPARE(program.Titles(), QStringList({"Forms", "Units"}));
    QVERIFY(!program.form.List().piGoToGroup()->isVisible());
  }

  void aHitOpensByTheRulesOfItsGroup() {
    TKnowledgeBaseFolder folder;
    WriteGroups(folder);
    TProgram program;
    SearchEveryGroupForRaii(program);
    QCOMPARE(program.Titles().size(), 2);

    program.form.List().SelectRow(0);  // C++: a folder group that can change
    OpenWith([&] { program.form.Commands().piEditClick(); },
             [](TForm2* window) {
               QVERIFY(!window->RichEdit1->isReadOnly());
               QCOMPARE(window->edTopic->text(), QString("RAII and scope guards"));
               QCOMPARE(window->RichEdit1->toPlainText(), QString("destructors release\n"));
             });
    program.form.List().SelectRow(1);  // the sharing group: read-only
    OpenWith([&] { program.form.Commands().OpenSelectedPost(); },
             [](TForm2* window) {
               QVERIFY(window->RichEdit1->isReadOnly());
               QCOMPARE(window->RichEdit1->toPlainText(), QString("shared text\n"));
             });
    // The preview pane shows the hit's own post.
    program.form.Menus().mnPreviewPane()->trigger();
    program.form.Preview()->ShowSelectedPost();
    QCOMPARE(program.form.Preview()->toPlainText(), QString("shared text\n"));
    program.form.List().SelectRow(0);
    program.form.Preview()->ShowSelectedPost();
    QCOMPARE(program.form.Preview()->toPlainText(), QString("destructors release\n"));
    // The commands on the current group's posts do not reach a hit of another group.
    program.frontEnd.yesNo = {true, true};
    program.form.Commands().piDeleteClick();
    QVERIFY(folder.Exists("Shared/S_000007.txt"));
    QVERIFY(folder.Exists("Delphi/C_000002.txt"));
  }

  // The attachment of a hit of another group is found in that group's attachments, in the post
  // window and in the preview pane.
  void aHitShowsTheAttachmentsOfItsOwnGroup() {
    TKnowledgeBaseFolder folder;
    WriteGroups(folder);
    folder.Write("Cpp/C_000002.txt", "destructors release\r\n[at:\"C_000002_1.png\"]\r\n");
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QDir().mkpath(QString::fromStdString(folder.FilePath("Cpp/Attach")));
    QVERIFY(picture.save(QString::fromStdString(folder.FilePath("Cpp/Attach/C_000002_1.png"))));
    TProgram program;
    SearchEveryGroupForRaii(program);
    program.form.List().SelectRow(0);  // C++
    OpenWith([&] { program.form.Commands().piEditClick(); },
             [](TForm2* window) { QVERIFY(HasPicture(*window->RichEdit1->document())); });
    program.form.Menus().mnPreviewPane()->trigger();
    program.form.Preview()->ShowSelectedPost();
    QVERIFY(HasPicture(*program.form.Preview()->document()));
  }

  // A hit of another group that another program changed, saved as a new post, is a post of
  // the current group from then on: its "Colour as" choice is kept there.
  void aHitSavedAsANewPostBelongsToTheCurrentGroup() {
    TKnowledgeBaseFolder folder;
    WriteGroups(folder);
    TProgram program;
    SearchEveryGroupForRaii(program);
    program.form.List().SelectRow(0);  // C++
    program.frontEnd.choices = {2};    // save mine as a new post
    OpenWith([&] { program.form.Commands().piEditClick(); },
             [&](TForm2* window) {
               window->RichEdit1->moveCursor(QTextCursor::End);
               window->RichEdit1->insertPlainText("mine\n");
               folder.Write("Cpp/C_000002.txt", "their longer text\r\n");
               window->sbSave->click();
               QVERIFY(window->PostFileName().ends_with("/Delphi/C_000003.txt"));
               emit window->mnColourAs->aboutToShow();
               window->mnColourAs->actions().at(1)->trigger();  // None
             });
    QCOMPARE(folder.Read("Delphi/C_000003.txt"), std::string("destructors release\r\nmine\r\n"));
    QVERIFY(folder.Read("Delphi/CodeLanguages.ini").find("C_000003=none") != std::string::npos);
    QVERIFY(!folder.Exists("Cpp/CodeLanguages.ini"));
  }

  void goToItsGroupSelectsThePost() {
    TKnowledgeBaseFolder folder;
    WriteGroups(folder);
    TProgram program;
    SearchEveryGroupForRaii(program);
    program.form.List().SelectRow(0);
    program.form.List().piGoToGroup()->trigger();
    QCOMPARE(program.kb.Catalogue.CurrentGroup(), 2);
    QCOMPARE(program.Titles(), QStringList({"RAII and scope guards", "Templates"}));
    QCOMPARE(program.form.List().SelectedRow(), 0);
    QVERIFY(!program.form.List().ShowsGroupHits());
    QVERIFY(!GroupColumnShown(program));
  }

  // With a fresh index, full text follows typing after the timer; a keystroke while it runs
  // ends it, and the last text is the one searched.
  void fullTextFollowsTypingOnceTheIndexIsFresh() {
    TKnowledgeBaseFolder folder;
    folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Notes", "Posts"));
    std::string index;
    for (int n = 3000; n >= 1; --n) {
      char name[16];
      std::snprintf(name, sizeof name, "C_%06d", n);
      index += std::string(name) + " : Post " + std::to_string(n) + "\r\n";
      folder.Write(std::string("Posts/") + name + ".txt",
                   n % 2 == 0 ? "common word, even\r\n" : "common word, odd\r\n");
    }
    folder.Write("Posts/Index.txt", index);
    QTemporaryDir cache;
    {
      TProgram earlier(cache.path().toStdString());
      earlier.form.IndexStatus().mnBuildIndexClick();
      QTRY_VERIFY(!earlier.form.IndexStatus().IndexBuildRunning());
    }
    TProgram program(cache.path().toStdString());
    QTRY_VERIFY(!program.form.SearchBar().Timer1()->isActive());
    QTRY_VERIFY(!program.form.IndexStatus().IndexCheckRunning());
    QVERIFY(program.kb.SearchIndex()->Fresh());
    program.form.SearchBar().cbFullSearch()->setChecked(true);

    QTest::keyClicks(program.form.SearchBar().Edit1(), "odd");
    QVERIFY(program.form.SearchBar().Timer1()->isActive());
    QTRY_VERIFY(StatusText(program).startsWith("Search finished!"));
    QCOMPARE(program.Titles().size(), 1500);

    // A keystroke while the next search runs ends it; the timer searches the new text.
    bool typed = false;
    program.frontEnd.onPendingEvents = [&] {
      if (typed || !program.form.SearchBar().SearchBusy())
        return;
      typed = true;
      program.form.SearchBar().Edit1()->setText("even");
    };
    program.form.SearchBar().Edit1()->setText("common");
    program.form.SearchBar().sbGoSearchClick();
    QVERIFY(typed);
    QVERIFY(program.kb.Operations().Flags().StopRequested);  // the search was ended
    QVERIFY(program.form.SearchBar().Timer1()->isActive());
    program.frontEnd.onPendingEvents = nullptr;
    QTRY_VERIFY(!program.form.SearchBar().Timer1()->isActive());
    QTRY_VERIFY(StatusText(program).startsWith("Search finished!"));
    QCOMPARE(program.Titles().size(), 1500);
    QCOMPARE(program.Titles().first(), QString("Post 3000"));
  }

  // "Build search index" builds every group's index; the other groups' folders are watched,
  // so that full text over every group follows typing and sees a change made outside.
  void everyGroupsIndexIsBuiltAndWatched() {
    TKnowledgeBaseFolder folder;
    WriteGroups(folder);
    QTemporaryDir cache;
    TProgram program(cache.path().toStdString());
    QTRY_VERIFY(!program.form.SearchBar().Timer1()->isActive());
    program.form.IndexStatus().mnBuildIndexClick();
    QTRY_VERIFY_WITH_TIMEOUT(!program.form.IndexStatus().IndexBuildRunning(), 20000);
    for (int group = 1; group <= 3; ++group) {
      QVERIFY(brindle::TGroupSearchIndex(cache.path().toStdString(),
                                         brindle::IndexSourceOf(program.kb.Catalogue, group))
                  .Ready());
    }
    const brindle::TSearchStrip& strip = program.form.SearchBar().Strip();
    QTRY_VERIFY_WITH_TIMEOUT(
        strip.TypingSearches(brindle::TSearchKind::FullText, brindle::TSearchScope::EveryGroup),
        20000);

    folder.Write("Cpp/C_000001.txt", "now about zebras\r\n");
    program.form.SearchBar().cbFullSearch()->setChecked(true);
    program.form.SearchBar().cbEveryGroup()->setChecked(true);
    QTest::keyClicks(program.form.SearchBar().Edit1(), "zebra");
    QVERIFY(program.form.SearchBar().Timer1()->isActive());
    QTRY_VERIFY(StatusText(program).startsWith("Search finished!  1 posts in 1 groups"));
    QCOMPARE(program.Titles(), QStringList({"Templates"}));
  }

  // Without a fresh index, typing does not search full text; Enter does.
  void withoutAnIndexEnterSearchesFullText() {
    TKnowledgeBaseFolder folder;
    WriteGroups(folder);
    TProgram program;
    QTRY_VERIFY(!program.form.SearchBar().Timer1()->isActive());
    program.form.SearchBar().cbFullSearch()->setChecked(true);
    program.form.SearchBar().cbEveryGroup()->setChecked(true);
    QTest::keyClicks(program.form.SearchBar().Edit1(), "text");
    QVERIFY(!program.form.SearchBar().Timer1()->isActive());
    QCOMPARE(program.Titles(), QStringList({"Forms", "Units"}));
    QTest::keyClick(program.form.SearchBar().Edit1(), Qt::Key_Return);
    QCOMPARE(program.Titles(), QStringList({"Forms", "Units", "Shared RAII notes"}));
    QCOMPARE(program.Column(TTopicModel::kGroupColumn),
             QStringList({"Delphi", "Delphi", "Shared"}));
  }
};

QTEST_MAIN(TEveryGroupWindowTest)
#include "every_group_window_test.moc"
