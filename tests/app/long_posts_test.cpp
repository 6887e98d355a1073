// Posts as other tools write them, opened in the post window: line ends of every kind keep
// their bytes through an edit and a save, and a line of megabytes opens while the main window
// goes on handling its events, shown in pieces that are joined again on saving.
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QToolButton>
#include <algorithm>
#include <random>

#include "posttext/display_pieces.h"
#include "postwindow/post_editor.h"
#include "postwindow/post_lines.h"
#include "postwindow/post_window.h"
#include "window_test_support.h"

using brindle::postwindow::TForm2;
using brindle::test::TKnowledgeBaseFolder;
using brindle::test::TProgram;
using brindle::test::WhenModalOpens;

namespace {

// Opens the post for editing, lets `edit` change the text, saves and closes; the post's
// bytes afterwards.
std::string EditAndSave(TKnowledgeBaseFolder& folder, TProgram& program,
                        const std::function<void(brindle::postwindow::TPostEditor&)>& edit) {
  program.form.List().SelectRow(0);
  WhenModalOpens([&edit](QWidget* modal) {
    auto* window = qobject_cast<TForm2*>(modal);
    QVERIFY(window != nullptr);
    edit(*window->RichEdit1);
    QVERIFY(window->sbSave->isEnabled());
    window->sbSave->click();
    QVERIFY(!window->sbSave->isEnabled());
    window->sbClose->click();
  });
  program.form.Commands().piEditClick();
  return folder.Read("Posts/tip_0001.txt");
}

// Types `text` and Enter at the start of line `line` (from 0).
void TypeLineAt(brindle::postwindow::TPostEditor& editor, int line, const QString& text) {
  QTextCursor cursor(editor.document()->findBlockByNumber(line));
  editor.setTextCursor(cursor);
  QTest::keyClicks(&editor, text);
  QTest::keyClick(&editor, Qt::Key_Return);
}

// A line of minified code of about `size` bytes, with links and keywords in it.
std::string MinifiedLine(size_t size) {
  const std::string part = "var a=b.c(d);if(a){e(\"http://x.org/p?q=1\")}else begin f=g;end;";
  std::string line;
  line.reserve(size + part.size());
  while (line.size() < size)
    line += part;
  return line;
}

// A post of at least `size` bytes as other tools leave them: lines of every length, some of
// many pieces, ended by CR LF, LF or a lone CR at random, with GBK characters and bytes GBK
// does not define; the line "MIDDLE" about halfway.
std::string MixedPost(size_t size) {
  std::mt19937 random(38);
  const std::string words[] = {
      "begin ", "http://x.org/a?b=1 ", "\xC4\xE3\xBA\xC3", "\xFF", "\t", "end;",
      "\x1A",   "[at:\"pic.png\"]"};
  const std::string ends[] = {"\r\n", "\n", "\r"};
  std::string post;
  while (post.size() < size) {
    if (post.size() >= size / 2 && post.find("MIDDLE") == std::string::npos)
      post += "MIDDLE\r\n";
    const size_t length = random() % 8 == 0 ? random() % 9000 : random() % 80;
    const size_t lineStart = post.size();
    while (post.size() - lineStart < length)
      post += words[random() % std::size(words)];
    post += ends[random() % std::size(ends)];
  }
  return post;
}

}  // namespace

class TLongPostsTest : public QObject {
  Q_OBJECT

 private slots:
  void lineEndsAreKeptThroughAnEdit_data() {
    QTest::addColumn<QByteArray>("post");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("CR LF") << QByteArray("one\r\ntwo\r\nthree\r\n")
                           << QByteArray("one\r\nnew\r\ntwo\r\nthree\r\n");
    QTest::newRow("LF") << QByteArray("one\ntwo\nthree\n") << QByteArray("one\nnew\ntwo\nthree\n");
    // The last line gets a line end, of the post's kind.
    QTest::newRow("CR") << QByteArray("one\rtwo\rthree") << QByteArray("one\rnew\rtwo\rthree\r");
    // A new line takes the most common end; each other line keeps its own.
    QTest::newRow("mixed") << QByteArray("one\ntwo\r\nthree\nfour\r\n\rfive\n")
                           << QByteArray("one\nnew\ntwo\r\nthree\nfour\r\n\rfive\n");
    QTest::newRow("empty lines") << QByteArray("\r\r\n\n\r") << QByteArray("\rnew\r\r\n\n\r");
    QTest::newRow("GBK") << QByteArray("\xC4\xE3\xBA\xC3\n\xCA\xC0\xBD\xE7\r")
                         << QByteArray("\xC4\xE3\xBA\xC3\nnew\n\xCA\xC0\xBD\xE7\r");
  }
  void lineEndsAreKeptThroughAnEdit() {
    QFETCH(QByteArray, post);
    QFETCH(QByteArray, saved);
    TKnowledgeBaseFolder folder;
    folder.WriteOnePost("Other tool", post.toStdString());
    TProgram program;
    const std::string bytes =
        EditAndSave(folder, program,
                    [](brindle::postwindow::TPostEditor& editor) { TypeLineAt(editor, 1, "new"); });
    QCOMPARE(QByteArray::fromStdString(bytes), saved);
  }

  // Lines joined and split by the keys keep the ends on both sides.
  void joiningAndSplittingLinesKeepsTheOtherEnds() {
    TKnowledgeBaseFolder folder;
    folder.WriteOnePost("Other tool", "one\ntwo\rthree\r\nfour\n");
    TProgram program;
    const std::string bytes = EditAndSave(folder, program, [](auto& editor) {
      // "two" joins "one": the LF between them goes, the CR after "two" stays.
      editor.setTextCursor(QTextCursor(editor.document()->findBlockByNumber(1)));
      QTest::keyClick(&editor, Qt::Key_Backspace);
      // "three" splits: its first half keeps the CR before it, the second the CR LF after.
      QTextCursor cursor(editor.document()->findBlockByNumber(1));
      cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 2);
      editor.setTextCursor(cursor);
      QTest::keyClick(&editor, Qt::Key_Return);
      // Shift+Enter ends a line as Enter does.
      editor.moveCursor(QTextCursor::End);
      QTest::keyClicks(&editor, "five");
      QTest::keyClick(&editor, Qt::Key_Return, Qt::ShiftModifier);
      QTest::keyClicks(&editor, "six");
    });
    QCOMPARE(bytes, std::string("onetwo\rth\nree\r\nfour\nfive\nsix\n"));
  }

  // Deleting a line end joins two lines; the line end before the first stays as it was.
  void deletingALineEndKeepsTheOneBefore() {
    TKnowledgeBaseFolder folder;
    folder.WriteOnePost("Other tool", "a\r\nb\nc\nd\n");
    TProgram program;
    const std::string bytes = EditAndSave(folder, program, [](auto& editor) {
      QTextCursor cursor(editor.document()->findBlockByNumber(1));
      cursor.movePosition(QTextCursor::EndOfBlock);
      editor.setTextCursor(cursor);
      QTest::keyClick(&editor, Qt::Key_Delete);
    });
    QCOMPARE(QByteArray::fromStdString(bytes), QByteArray("a\r\nbc\nd\n"));
  }

  // Breaks deleted and brought back by undo keep what they stood for: a line end that is not
  // the post's most common, a piece of a long line, and a line end typed inside a piece.
  void undoBringsBackEachBreakAsItWas() {
    const std::string line = MinifiedLine(5000);
    const std::string post = "one\ntwo\r\nthree\n" + line + "\nend\n";
    TKnowledgeBaseFolder folder;
    folder.WriteOnePost("Other tool", post);
    TProgram program;
    // Deletes from the middle of block `from` to the middle of the block after it, then undoes.
    const auto deleteAcrossAndUndo = [](brindle::postwindow::TPostEditor& editor, int from) {
      const QTextBlock block = editor.document()->findBlockByNumber(from);
      QTextCursor cursor(block);
      cursor.setPosition(block.position() + block.length() / 2);
      cursor.setPosition(block.next().position() + 1, QTextCursor::KeepAnchor);
      editor.setTextCursor(cursor);
      QTest::keyClick(&editor, Qt::Key_Delete);
      QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    };
    const std::string bytes = EditAndSave(folder, program, [&](auto& editor) {
      deleteAcrossAndUndo(editor, 1);  // the CR LF after "two"
      deleteAcrossAndUndo(editor, 3);  // a piece of the long line
      // Enter inside the long line's first piece, then that line end deleted and brought back.
      QTextCursor inPiece(editor.document()->findBlockByNumber(3));
      inPiece.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 10);
      editor.setTextCursor(inPiece);
      QTest::keyClick(&editor, Qt::Key_Return);
      deleteAcrossAndUndo(editor, 3);
    });
    const std::string expected =
        "one\ntwo\r\nthree\n" + line.substr(0, 10) + "\n" + line.substr(10) + "\nend\n";
    // Around the first difference, if there is one.
    const auto differ = std::mismatch(bytes.begin(), bytes.end(), expected.begin(), expected.end());
    const auto at = static_cast<size_t>(differ.first - bytes.begin());
    const size_t from = at > 20 ? at - 20 : 0;
    QCOMPARE(QByteArray::fromStdString(bytes.substr(from, 60)),
             QByteArray::fromStdString(expected.substr(from, 60)));
    QCOMPARE(bytes.size(), expected.size());
  }

  // A post of megabytes with every kind of line end and long lines, read and shown in parts:
  // after one character typed in its middle, the saved bytes differ from the post's by that
  // character alone.
  void aBigMixedPostChangesOnlyWhereItWasEdited() {
    const std::string post = MixedPost(3 << 20);
    TKnowledgeBaseFolder folder;
    folder.WriteOnePost("Other tool", post);
    TProgram program;
    const std::string bytes = EditAndSave(folder, program, [](auto& editor) {
      QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);  // a key puts the rest in
      const QTextCursor middle = editor.document()->find(QStringLiteral("MIDDLE"));
      QVERIFY(!middle.isNull());
      QTextCursor cursor(editor.document());
      cursor.setPosition(middle.selectionStart());
      editor.setTextCursor(cursor);
      QTest::keyClicks(&editor, "X");
    });
    std::string expected = post;
    expected.insert(post.find("MIDDLE"), "X");
    const auto differ = std::mismatch(bytes.begin(), bytes.end(), expected.begin(), expected.end());
    const auto at = static_cast<size_t>(differ.first - bytes.begin());
    QCOMPARE(at, expected.size());
    QCOMPARE(bytes.size(), expected.size());
  }

  // A line of 10 MB: the post window shows it in pieces of a bounded length at once, the
  // main window's events go on meanwhile, the keys at a piece's edge act as within a line,
  // and saving writes the line back whole.
  void aTenMegabyteLineOpensAndIsSavedWhole() {
    const std::string line = MinifiedLine(10 << 20);
    TKnowledgeBaseFolder folder;
    folder.WriteOnePost("Other tool", line + "\r\nend\r\n");
    TProgram program;
    // A timer of the main window that looks out for the open post window.
    bool mainWindowEventWhileOpen = false;
    QTimer mainTimer(&program.form);
    QObject::connect(&mainTimer, &QTimer::timeout, &program.form, [&] {
      if (qobject_cast<TForm2*>(QApplication::activeModalWidget()) != nullptr) {
        mainWindowEventWhileOpen = true;
        mainTimer.stop();
      }
    });
    mainTimer.start(0);
    size_t firstPiece = 0;
    const std::string bytes = EditAndSave(folder, program, [&firstPiece](auto& editor) {
      for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next())
        QVERIFY(static_cast<size_t>(block.length()) <= brindle::kPieceLength + 1);
      QVERIFY(editor.document()->blockCount() > 10);
      const QTextBlock first = editor.document()->begin();
      firstPiece = static_cast<size_t>(first.length() - 1);
      // Delete at the first piece's end deletes the next piece's first character.
      QTextCursor cursor(first);
      cursor.movePosition(QTextCursor::EndOfBlock);
      editor.setTextCursor(cursor);
      QTest::keyClick(&editor, Qt::Key_Delete);
      // Backspace at the second piece's start deletes the first piece's last one.
      editor.setTextCursor(QTextCursor(first.next()));
      QTest::keyClick(&editor, Qt::Key_Backspace);
      editor.moveCursor(QTextCursor::Start);
      QTest::keyClicks(&editor, "X");
    });
    QVERIFY(mainWindowEventWhileOpen);
    std::string expected = line;
    expected.erase(firstPiece - 1, 2);
    QCOMPARE(bytes.size(), expected.size() + 1 + 7);
    QVERIFY(bytes == "X" + expected + "\r\nend\r\n");
  }
};

QTEST_MAIN(TLongPostsTest)
#include "long_posts_test.moc"
