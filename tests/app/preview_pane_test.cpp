// The main window's preview pane: off until chosen, the selected post once the selection has
// settled, a big post cut, a post gone meanwhile, a parked group, links, the kept choice.
#include <QAction>
#include <QSplitter>
#include <QTableView>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>

#include <QFontInfo>
#include <QFontMetricsF>

#include "app/preview_pane.h"
#include "posttext/post_preview.h"
#include "postwindow/post_editor.h"
#include "postwindow/post_window.h"
#include "window_test_support.h"

using brindle::test::TKnowledgeBaseFolder;
using brindle::test::TProgram;

namespace {

// One group "Tips" whose rows show One, Two, Three (post C_000001 to C_000003) with `bodies`.
void WriteTips(const TKnowledgeBaseFolder& folder, const std::vector<std::string>& bodies) {
  folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Tips", "Posts\\Tips"));
  folder.Write("Posts/Tips/Index.txt", "C_000001 : One\r\nC_000002 : Two\r\nC_000003 : Three\r\n");
  for (size_t i = 0; i < bodies.size(); ++i)
    folder.Write("Posts/Tips/C_00000" + std::to_string(i + 1) + ".txt", bodies[i]);
}

QString Shown(const TProgram& program) {
  return program.form.Preview()->toPlainText();
}

// The body written for each title by WriteTips with kBodies, as the pane shows it.
const std::vector<std::string> kBodies = {"first body\r\n", "second body\r\n", "third body\r\n"};
QString BodyOf(const QString& title) {
  const QStringList titles = {"One", "Two", "Three"};
  return QString::fromStdString(kBodies[size_t(titles.indexOf(title))]).remove(u'\r');
}

void Select(TProgram& program, const QString& title) {
  program.form.List().SelectRow(int(program.Titles().indexOf(title)));
}

void TurnOn(TProgram& program) {
  if (!program.form.Menus().mnPreviewPane()->isChecked())
    program.form.Menus().mnPreviewPane()->trigger();
}

}  // namespace

class TPreviewPaneTest : public QObject {
  Q_OBJECT

 private slots:
  void offUntilChosenThenTheSelectedPost() {
    TKnowledgeBaseFolder folder;
    WriteTips(folder, kBodies);
    TProgram program;
    QVERIFY(!program.form.Menus().mnPreviewPane()->isChecked());
    QVERIFY(!program.form.Preview()->isVisible());
    Select(program, "One");
    QVERIFY(!program.form.Preview()->SettleTimer->isActive());  // off: nothing is read
    QVERIFY(Shown(program).isEmpty());

    TurnOn(program);
    QVERIFY(program.form.Preview()->isVisible());
    QCOMPARE(Shown(program), BodyOf("One"));
    QVERIFY(program.form.Preview()->isReadOnly());
    // Code keeps its columns: a fixed-pitch font, a tab four characters wide.
    const QFont font = program.form.Preview()->font();
    QVERIFY(QFontInfo(font).fixedPitch());
    QCOMPARE(program.form.Preview()->tabStopDistance(),
             4 * QFontMetricsF(font).horizontalAdvance(u' '));

    // No selection: a hint instead of a post.
    program.form.List().TopicView()->clearSelection();
    QTRY_VERIFY(Shown(program).isEmpty() && !program.form.Preview()->placeholderText().isEmpty());
  }

  void followsTheSelectionOnceItSettlesAndLeavesTheKeysToTheList() {
    TKnowledgeBaseFolder folder;
    WriteTips(folder, kBodies);
    TProgram program;
    TurnOn(program);
    const QStringList titles = program.Titles();
    program.form.List().SelectRow(0);
    program.form.List().TopicView()->setFocus();
    QTRY_COMPARE(Shown(program), BodyOf(titles[0]));

    QTest::keyClick(program.form.List().TopicView(), Qt::Key_Down);
    QTest::keyClick(program.form.List().TopicView(), Qt::Key_Down);
    QCOMPARE(program.form.List().SelectedRow(), 2);
    // Still the first post while the selection moves; the last one once it stays.
    QVERIFY(program.form.Preview()->SettleTimer->isActive());
    QCOMPARE(Shown(program), BodyOf(titles[0]));
    QTRY_COMPARE(Shown(program), BodyOf(titles[2]));
    QCOMPARE(program.form.focusWidget(), program.form.List().TopicView());
    QTest::keyClick(program.form.List().TopicView(), Qt::Key_Up);
    QCOMPARE(program.form.List().SelectedRow(), 1);
    QTRY_COMPARE(Shown(program), BodyOf(titles[1]));
    QCOMPARE(program.form.focusWidget(), program.form.List().TopicView());
  }

  // A save that keeps the title changes no row, yet the pane shows the saved text while the
  // post window is still open over it.
  void aSavedPostIsReadAgain() {
    TKnowledgeBaseFolder folder;
    WriteTips(folder, kBodies);
    TProgram program;
    TurnOn(program);
    Select(program, "Two");
    QTRY_COMPARE(Shown(program), BodyOf("Two"));
    bool shownWhileOpen = false;
    brindle::test::WhenModalOpens([&](QWidget* modal) {
      auto* post = qobject_cast<brindle::postwindow::TForm2*>(modal);
      QVERIFY(post != nullptr);
      post->RichEdit1->moveCursor(QTextCursor::End);
      post->RichEdit1->insertPlainText(QStringLiteral("and more"));
      post->sbSaveClick();
      shownWhileOpen =
          QTest::qWaitFor([&] { return Shown(program) == BodyOf("Two") + "and more\n"; });
      post->sbClose->click();
    });
    program.form.Commands().piEditClick();
    QVERIFY(shownWhileOpen);
  }

  // A post of one long line (minified code) shows in pieces: no block is laid out whole.
  void aLongLineShowsInPieces() {
    std::string line;
    while (line.size() < 200 * 1024)
      line += "a=b.c(d);if(a){e(f)}else{g=h;} ";
    TKnowledgeBaseFolder folder;
    WriteTips(folder, {line + "\r\n"});
    TProgram program;
    TurnOn(program);
    Select(program, "One");
    QTRY_VERIFY(!Shown(program).isEmpty());
    const QTextDocument& shown = *program.form.Preview()->document();
    QVERIFY(shown.blockCount() > 10);
    for (QTextBlock block = shown.begin(); block.isValid(); block = block.next())
      QVERIFY(block.length() <= 2001);
    QVERIFY(line.starts_with(Shown(program).split(u'\n').front().toStdString()));
  }

  void aBigPostIsCutAtALineEnd() {
    std::string big;
    for (int line = 0; big.size() < 1024 * 1024; ++line)
      big += "line " + std::to_string(line) + "\r\n";
    TKnowledgeBaseFolder folder;
    WriteTips(folder, {big});
    TProgram program;
    TurnOn(program);
    Select(program, "One");
    QTRY_VERIFY(!Shown(program).isEmpty());
    const QStringList lines = Shown(program).split(u'\n');
    QVERIFY(lines.size() > 1000);
    QCOMPARE(lines.front(), QString("line 0"));
    QCOMPARE(lines.back(),
             QString("The preview shows the beginning of this post: Enter opens all of it."));
    // Whole lines only, as many as fit.
    const QString lastLine = lines[lines.size() - 2];
    QCOMPARE(lastLine, QString("line %1").arg(lines.size() - 2));
    // As many as fit: the shown lines with their CR LF take just under the limit.
    qsizetype bytes = 0;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
      bytes += lines[i].size() + 2;
    QVERIFY2(bytes <= qsizetype(brindle::kPreviewLimit), qPrintable(QString::number(bytes)));
    QVERIFY2(bytes > qsizetype(brindle::kPreviewLimit) - 16, qPrintable(QString::number(bytes)));
  }

  void aPostGoneMeanwhileShowsNothingWrong() {
    TKnowledgeBaseFolder folder;
    WriteTips(folder, kBodies);
    TProgram program;
    TurnOn(program);
    Select(program, "One");
    QTRY_COMPARE(Shown(program), BodyOf("One"));
    // Deleted behind the program's back while the selection moves to it.
    QVERIFY(QFile::remove(QString::fromStdString(folder.FilePath("Posts/Tips/C_000002.txt"))));
    Select(program, "Two");
    QTRY_VERIFY(!program.form.Preview()->SettleTimer->isActive());
    QCOMPARE(Shown(program), QString());
    QVERIFY(program.frontEnd.EventsStartingWith("error: ").empty());
    // Deleted by the user: the post that takes its row is shown.
    Select(program, "Three");
    QTRY_COMPARE(Shown(program), BodyOf("Three"));
    const int row = program.form.List().SelectedRow();
    program.frontEnd.yesNo = {true};
    program.form.Commands().piDeleteClick();
    QVERIFY(!program.Titles().contains("Three"));
    QCOMPARE(program.form.List().SelectedRow(), std::min(row, int(program.Titles().size()) - 1));
    const QString now = program.Titles()[program.form.List().SelectedRow()];
    QTRY_COMPARE(Shown(program), now == "Two" ? QString() : BodyOf(now));
    QVERIFY(program.frontEnd.EventsStartingWith("error: ").empty());
  }

  void aParkedGroupIsReadFromItsLibrary() {
    TKnowledgeBaseFolder folder;
    folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Tips", "Posts\\Tips"));
    std::string index;
    for (int i = 1; i <= 100; ++i) {  // a group is parked from 100 posts on
      const std::string name = QString("C_%1").arg(i, 6, 10, QChar('0')).toStdString();
      index += name + " : Post " + std::to_string(i) + "\r\n";
      folder.Write("Posts/Tips/" + name + ".txt", "body " + std::to_string(i) + "\r\n");
    }
    folder.Write("Posts/Tips/Index.txt", index);
    TProgram program;
    program.frontEnd.yesNo = {true};
    program.form.Menus().mnMakePack()->trigger();
    QVERIFY(program.kb.Catalogue.IsParkedGroup());
    // A file left on disk is not what the parked group holds.
    folder.Write("Posts/Tips/C_000002.txt", "not the parked post\r\n");
    TurnOn(program);
    Select(program, "Post 2");
    QTRY_COMPARE(Shown(program), QString("body 2\n"));
  }

  void aDoubleClickOnALinkOpensIt() {
    TKnowledgeBaseFolder folder;
    WriteTips(folder, {"see http://example.com/page here\r\n"});
    TProgram program;
    TurnOn(program);
    Select(program, "One");
    QTRY_VERIFY(!Shown(program).isEmpty());
    QTextCursor inLink(program.form.Preview()->document());
    inLink.setPosition(int(Shown(program).indexOf("example")));
    const QPoint point = program.form.Preview()->cursorRect(inLink).center() + QPoint(2, 0);
    QTest::mouseDClick(program.form.Preview()->viewport(), Qt::LeftButton, {}, point);
    QCOMPARE(program.frontEnd.EventsStartingWith("open: "),
             std::vector<std::string>({"open: http://example.com/page"}));
    // Elsewhere a double-click opens nothing.
    inLink.setPosition(1);
    QTest::mouseDClick(program.form.Preview()->viewport(), Qt::LeftButton, {},
                       program.form.Preview()->cursorRect(inLink).center());
    QCOMPARE(program.frontEnd.EventsStartingWith("open: ").size(), size_t(1));
  }

  void theChoiceIsKeptForTheNextStart() {
    TKnowledgeBaseFolder folder;
    WriteTips(folder, kBodies);
    {
      TProgram program;
      TurnOn(program);
      // The user drags the bar: the pane gets 123 pixels.
      QSplitter& splitter = *program.form.ListSplitter();
      splitter.setSizes({splitter.height() - 123 - splitter.handleWidth(), 123});
      QCOMPARE(program.form.Preview()->height(), 123);
      program.form.FormDestroy();
    }
    const std::string saved = folder.Read("Setting.ini");
    QVERIFY(saved.find("PreviewPane=On\r\n") != std::string::npos);
    QVERIFY(saved.find("PreviewHeight=123\r\n") != std::string::npos);
    TProgram program;
    QVERIFY(program.form.Menus().mnPreviewPane()->isChecked());
    QVERIFY(program.form.Preview()->isVisible());
    QTRY_COMPARE(program.form.Preview()->height(), 123);
    // Off and on again: the same height.
    program.form.ListSplitter()->setSizes({200, 140});
    const int height = program.form.Preview()->height();
    program.form.Menus().mnPreviewPane()->trigger();
    QVERIFY(!program.form.Preview()->isVisible());
    program.form.Menus().mnPreviewPane()->trigger();
    QTRY_COMPARE(program.form.Preview()->height(), height);
    program.form.Menus().mnPreviewPane()->trigger();
    program.form.FormDestroy();
    QVERIFY(folder.Read("Setting.ini").find("PreviewPane=Off\r\n") != std::string::npos);
  }

  // A pane saved on a tall window (or at another scale factor) keeps its share of the list
  // area on a smaller one; a file that knows only the height leaves the list two fifths.
  void thePaneKeepsItsShareOfASmallerWindow_data() {
    QTest::addColumn<QString>("saved");
    QTest::addColumn<double>("lowest");
    QTest::addColumn<double>("highest");
    QTest::newRow("share") << "PreviewHeight=500\r\nPreviewShare=5000\r\n" << 0.45 << 0.55;
    QTest::newRow("height only") << "PreviewHeight=2000\r\n" << 0.5 << 0.62;
  }
  void thePaneKeepsItsShareOfASmallerWindow() {
    QFETCH(QString, saved);
    QFETCH(double, lowest);
    QFETCH(double, highest);
    TKnowledgeBaseFolder folder;
    WriteTips(folder, kBodies);
    folder.Write("Setting.ini",
                 "[config]\r\nWindowLeft=0\r\nWindowTop=0\r\nWindowWidth=700\r\n"
                 "WindowHeight=480\r\nPreviewPane=On\r\n" +
                     saved.toStdString());
    TProgram program;
    QVERIFY(program.form.Preview()->isVisible());
    const QSplitter& splitter = *program.form.ListSplitter();
    const auto share = [&] { return double(program.form.Preview()->height()) / splitter.height(); };
    QTRY_VERIFY2(share() >= lowest && share() <= highest, qPrintable(QString::number(share())));
  }
};

QTEST_MAIN(TPreviewPaneTest)
#include "preview_pane_test.moc"
