// A post of many megabytes in the post window, shown one part at a time: the bar names the
// part shown and moves between parts, an edit in one part is kept through the others and
// saved as that edit alone, find goes on into later parts, and the status line's line counts
// from the post's start.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QToolButton>
#include <algorithm>

#include "posttext/post_parts.h"
#include "postwindow/find_box.h"
#include "postwindow/post_editor.h"
#include "postwindow/post_window.h"
#include "window_test_support.h"

using brindle::postwindow::TForm2;
using brindle::test::TKnowledgeBaseFolder;
using brindle::test::TProgram;
using brindle::test::WhenModalOpens;

namespace {

// A post just over the limit: numbered lines with every kind of line end, GBK text, and
// `word` on one line about `wordAt` bytes in.
std::string BigPost(const std::string& word = {}, size_t wordAt = 0) {
  const std::string ends[] = {"\r\n", "\n", "\r\n", "\r"};
  std::string post;
  for (size_t line = 0; post.size() <= brindle::kPartedPostBytes + (1 << 16); ++line) {
    if (!word.empty() && post.size() >= wordAt && post.find(word) == std::string::npos)
      post += "the " + word + " is here\r\n";
    post += "line " + std::to_string(line) + " \xC4\xE3\xBA\xC3 begin end;" + ends[line % 4];
  }
  return post;
}

// The index of the first byte where `a` and `b` differ (their common length when one is the
// start of the other).
size_t FirstDifference(const std::string& a, const std::string& b) {
  return static_cast<size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first -
                             a.begin());
}

// Opens the post for editing, runs `act` in the open window, then closes it (without saving
// what was not saved).
void InEditedPost(TProgram& program, const std::function<void(TForm2&)>& act) {
  program.frontEnd.choices.push_back(1);  // Don't Save, should the window ask
  program.form.List().SelectRow(0);
  WhenModalOpens([&act](QWidget* modal) {
    auto* window = qobject_cast<TForm2*>(modal);
    QVERIFY(window != nullptr);
    act(*window);
    window->sbClose->click();
  });
  program.form.Commands().piEditClick();
}

}  // namespace

class TPartedPostTest : public QObject {
  Q_OBJECT

 private slots:
  // The post's size decides: a post at the limit is shown whole, without the bar.
  void onlyAPostOverTheLimitIsShownInParts() {
    TKnowledgeBaseFolder folder;
    folder.WriteOnePost("Big post", std::string(brindle::kPartedPostBytes - 2, 'a') + "\r\n");
    TProgram program;
    InEditedPost(program, [](TForm2& window) {
      QCOMPARE(window.PartCount(), size_t{1});
      QVERIFY(window.PartsBar->isHidden());
    });
  }

  // Moved to the last part by its button and a key, typed into, and saved: the file differs
  // from the post by the typed text alone.
  void anEditOfTheLastPartIsSavedAlone() {
    const std::string post = BigPost();
    TKnowledgeBaseFolder folder;
    folder.WriteOnePost("Big post", post);
    TProgram program;
    size_t lastStart = 0;
    InEditedPost(program, [&](TForm2& window) {
      const brindle::TPostParts parts(post);
      QVERIFY(window.PartCount() > 2);
      QCOMPARE(window.PartCount(), parts.Count());
      QVERIFY(!window.PartsBar->isHidden());
      QCOMPARE(window.LabelPart->text(), QStringLiteral("Part 1 of %1").arg(parts.Count()));
      QVERIFY(!window.sbPreviousPart->isEnabled());
      window.sbNextPart->click();
      QCOMPARE(window.ShownPart(), size_t{1});
      while (window.ShownPart() + 1 < window.PartCount())
        QTest::keyClick(window.RichEdit1, Qt::Key_PageDown, Qt::ControlModifier);
      QVERIFY(!window.sbNextPart->isEnabled());
      QCOMPARE(window.LabelPart->text(), QStringLiteral("Part %1 of %1").arg(window.PartCount()));
      lastStart = post.size() - parts.ReadPart(parts.Count() - 1).size();
      window.RichEdit1->moveCursor(QTextCursor::Start);
      QTest::keyClicks(window.RichEdit1, "XY");
      // Shown again after another part, the edit is still there.
      window.sbPreviousPart->click();
      window.sbNextPart->click();
      QVERIFY(window.RichEdit1->document()->firstBlock().text().startsWith("XY"));
      QVERIFY(window.sbSave->isEnabled());
      window.sbSave->click();
      QVERIFY(!window.sbSave->isEnabled());
    });
    std::string expected = post;
    expected.insert(lastStart, "XY");
    const std::string saved = folder.Read("Posts/tip_0001.txt");
    QCOMPARE(FirstDifference(saved, expected), expected.size());
    QCOMPARE(saved.size(), expected.size());
  }

  // Two parts edited, one of them emptied, and a third after a first save: each edit is
  // kept, every other byte as read.
  void editsOfTwoPartsAreSavedTogether() {
    const std::string post = BigPost();
    const brindle::TPostParts parts(post);
    TKnowledgeBaseFolder folder;
    folder.WriteOnePost("Big post", post);
    TProgram program;
    InEditedPost(program, [&](TForm2& window) {
      window.ShowPart(1);
      window.RichEdit1->selectAll();
      QTest::keyClick(window.RichEdit1, Qt::Key_Delete);
      QTest::keyClick(window.RichEdit1, Qt::Key_PageDown);  // at the part's edge: the next
      QCOMPARE(window.ShownPart(), size_t{2});
      window.RichEdit1->moveCursor(QTextCursor::Start);
      QTest::keyClick(window.RichEdit1, Qt::Key_Return);
      window.sbSave->click();
      // Saved again after one more edit, the post holds the edits of both saves.
      window.ShowPart(0);
      QTest::keyClicks(window.RichEdit1, "Z");
      window.sbSave->click();
    });
    // The emptied part's last line end goes with it; Enter makes a line of the post's most
    // common end (CR LF) before part 3.
    const std::string expected = "Z" + std::string(parts.ReadPart(0)) + "\r\n" +
                                 post.substr(parts.ReadPart(0).size() + parts.ReadPart(1).size());
    const std::string saved = folder.Read("Posts/tip_0001.txt");
    QCOMPARE(FirstDifference(saved, expected), expected.size());
    QCOMPARE(saved.size(), expected.size());
  }

  // Find Next goes on from the part shown into the part that holds the next match, and
  // selects it there; past the last match it says so. Find Previous goes back the same way.
  void findMovesToAMatchInAnotherPart() {
    const std::string post = BigPost("NEEDLE", 5u << 20);
    const brindle::TPostParts parts(post);
    size_t needlePart = 0;
    for (size_t at = post.find("NEEDLE"); at >= parts.ReadPart(needlePart).size(); ++needlePart) {
      at -= parts.ReadPart(needlePart).size();
    }
    QVERIFY(needlePart > 1);
    TKnowledgeBaseFolder folder;
    folder.WriteOnePost("Big post", post);
    TProgram program;
    InEditedPost(program, [&](TForm2& window) {
      window.ShowPart(1);
      window.RichEdit1->moveCursor(QTextCursor::End);
      QTextCursor selected = window.RichEdit1->textCursor();
      selected.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor);
      window.RichEdit1->setTextCursor(selected);  // the search goes on after this
      window.FindBox->FindDialogText->setText(QStringLiteral("needle"));
      window.FindBox->btFindNext->click();
      QCOMPARE(window.ShownPart(), needlePart);
      QCOMPARE(window.RichEdit1->textCursor().selectedText(), QStringLiteral("NEEDLE"));
      QVERIFY(program.frontEnd.EventsStartingWith("info: ").empty());
      window.SearchNext();
      QCOMPARE(program.frontEnd.EventsStartingWith("info: "),
               std::vector<std::string>{"info: Find finished!"});
      QCOMPARE(window.ShownPart(), needlePart);
      // Nothing selected after that: the search starts at the post's top again.
      window.ShowPart(0);
      window.SearchNext();
      QCOMPARE(window.ShownPart(), needlePart);
      QCOMPARE(window.RichEdit1->textCursor().selectedText(), QStringLiteral("NEEDLE"));
      // Shift+F3 from the last part goes back to it.
      window.ShowPart(window.PartCount() - 1);
      window.RichEdit1->selectAll();
      QTest::keyClick(window.RichEdit1, Qt::Key_F3, Qt::ShiftModifier);
      QCOMPARE(window.ShownPart(), needlePart);
      QCOMPARE(window.RichEdit1->textCursor().selectedText(), QStringLiteral("NEEDLE"));
      window.FindBox->close();
    });
  }

  // A link in a later part is found under the pointer there.
  void aLinkInALaterPartIsFound() {
    const std::string post = BigPost("http://x.org/far", 4u << 20);
    TKnowledgeBaseFolder folder;
    folder.WriteOnePost("Big post", post);
    TProgram program;
    InEditedPost(program, [&](TForm2& window) {
      window.FindBox->FindDialogText->setText(QStringLiteral("x.org/far"));
      window.FindBox->btFindNext->click();
      QVERIFY(window.ShownPart() > 1);
      window.FindBox->close();
      // The pointer over the link's second character, inside it.
      QTextCursor inLink = window.RichEdit1->textCursor();
      inLink.setPosition(inLink.selectionStart() + 1);
      const QRect before = window.RichEdit1->cursorRect(inLink);
      inLink.movePosition(QTextCursor::Right);
      const QRect after = window.RichEdit1->cursorRect(inLink);
      window.LocateMouse(QPoint((before.x() + after.x()) / 2, before.center().y()));
      QCOMPARE(window.LinkAtMouse(), std::string("http://x.org/far"));
    });
  }

  // The pointer's line in a later part counts the lines of the parts before it.
  void theLineCountsFromThePostsStart() {
    const std::string post = BigPost();
    const brindle::TPostParts parts(post);
    TKnowledgeBaseFolder folder;
    folder.WriteOnePost("Big post", post);
    TProgram program;
    InEditedPost(program, [&](TForm2& window) {
      window.ShowPart(3);
      const QRect first = window.RichEdit1->cursorRect(QTextCursor(window.RichEdit1->document()));
      window.LocateMouse(first.center());
      const QString expected = QStringLiteral("Line %1,").arg(parts.LinesBefore(3) + 1);
      QVERIFY2(window.StatusBar1->text().contains(expected), qPrintable(window.StatusBar1->text()));
      // Select All says it selects the part shown only.
      window.pnSelectAll->trigger();
      QVERIFY2(window.StatusBar1->text().contains(QStringLiteral("part 4 of")),
               qPrintable(window.StatusBar1->text()));
    });
  }
};

QTEST_MAIN(TPartedPostTest)
#include "parted_post_test.moc"
