// A post put in by stages ends as the document built at once (text, formats, links,
// pictures), and what the user does while the rest is still coming (typing, saving, Ctrl+S,
// Find, closing) acts on the whole post, with the rest's decoration in its place.
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>

#include "postwindow/find_box.h"
#include "postwindow/post_decoration.h"
#include "postwindow/post_editor.h"
#include "postwindow/post_window.h"
#include "postwindow/staged_post.h"
#include "ui/text_bridge.h"
#include "window_test_support.h"

using brindle::postwindow::DecoratePost;
using brindle::postwindow::TDecorationSettings;
using brindle::postwindow::TForm2;
using brindle::postwindow::TStagedPost;
using brindle::test::TKnowledgeBaseFolder;
using brindle::test::TProgram;
using brindle::test::WhenModalOpens;

namespace {

// Each character's look: its format, a picture by its size instead of its name (every
// picture gets a name of its own).
QList<QTextFormat> CharacterFormats(const QTextDocument& document) {
  QList<QTextFormat> formats;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    formats.append(block.blockFormat());
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      QTextCharFormat format = it.fragment().charFormat();
      if (format.isImageFormat())
        format.clearProperty(QTextFormat::ImageName);
      for (int n = 0; n < it.fragment().length(); ++n)
        formats.append(format);
    }
  }
  return formats;
}

QString Line(int n) {
  return QStringLiteral("line %1 begin ListBox1 end http://x.org/%1 \u4F60\n").arg(n);
}

// A post of `lines` lines with search words and links on each, and answers behind markers (a
// picture, an icon, a missing file) in its first 70 lines and near its end.
QString PostText(int lines) {
  QString text;
  for (int n = 0; n < lines; ++n) {
    text += Line(n);
    if ((n < 70 && n % 7 == 3) || n == lines - 3)
      text += QStringLiteral("[at:\"p_%1.png\"] Accepted Answer\n").arg(n % 3);
  }
  return text;
}

void WriteAttachments(const TKnowledgeBaseFolder& folder, const std::string& group) {
  folder.Write(group + "/Attach/p_1.txt", "notes");
  QImage picture(800, 600, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  picture.save(QString::fromStdString(folder.FilePath(group + "/Attach/p_0.png")));
  folder.Write(group + "/Attach/p_2.txt", "not the marker's file");
}

TForm2* PostWindowOf(QWidget* modal) {
  return qobject_cast<TForm2*>(modal);
}

QString DocumentText(const TForm2* window) {
  return brindle::ui::EditorTextOf(*window->RichEdit1->document());
}

QColor ColourAt(const TForm2* window, int position) {
  QTextCursor cursor(window->RichEdit1->document());
  cursor.setPosition(position + 1);
  return cursor.charFormat().foreground().color();
}

// A group whose one post is long enough to come in many steps.
struct TLongPost {
  TKnowledgeBaseFolder folder;
  QString text = PostText(40000);
  TLongPost() {
    folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Notes", "Posts"));
    folder.Write("Posts/Index.txt", "tip_0001 : Long\r\n");
    QString file = text;
    file.replace(u'\n', QStringLiteral("\r\n"));
    folder.Write("Posts/tip_0001.txt", brindle::ui::TextToBytes(file));
    WriteAttachments(folder, "Posts");
  }
  std::string Saved() const { return folder.Read("Posts/tip_0001.txt"); }
  std::string Expected(const QString& body) const {
    QString file = body;
    file.replace(u'\n', QStringLiteral("\r\n"));
    return brindle::ui::TextToBytes(file);
  }
};

// Opens the long post for editing and runs `check` while the post is still coming in.
void WhilePending(TProgram& program, const TLongPost& post, std::function<void(TForm2*)> check) {
  program.form.List().SelectRow(0);
  WhenModalOpens([&post, check = std::move(check)](QWidget* modal) {
    TForm2* window = PostWindowOf(modal);
    QVERIFY(window != nullptr);
    QVERIFY(DocumentText(window).size() < post.text.size());
    check(window);
  });
  program.form.Commands().piEditClick();
}

}  // namespace

class TStagedPostTest : public QObject {
  Q_OBJECT

 private slots:
  void theFinishedDocumentEqualsTheOneBuiltAtOnce_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("shownEnd");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("byIdleSteps");
    const QString post = PostText(60);
    QTest::newRow("one character shown, steps of one") << post << 1 << 1 << false;
    QTest::newRow("nothing shown, steps of a few lines") << post << 0 << 150 << true;
    QTest::newRow("the answer's part shown, steps of one line") << post << 600 << 20 << true;
    QTest::newRow("all shown at once") << post << int(post.size()) << 1 << false;
    QTest::newRow("no line end at the end") << post + "tail [at:\"p_0.png\"]" << 3 << 64 << true;
    QTest::newRow("empty lines only") << QString("\n\n\n") << 1 << 1 << false;
    QTest::newRow("empty") << QString() << 0 << 1 << false;
  }

  void theFinishedDocumentEqualsTheOneBuiltAtOnce() {
    QFETCH(QString, text);
    QFETCH(int, shownEnd);
    QFETCH(int, step);
    QFETCH(bool, byIdleSteps);
    TKnowledgeBaseFolder folder;
    WriteAttachments(folder, "Posts");
    TDecorationSettings settings;
    settings.SearchText = "ListBox1 \"x.org/1\"";
    settings.AttachFolder = folder.FilePath("Posts/Attach/");

    QTextEdit atOnce;
    atOnce.setPlainText(text);
    DecoratePost(*atOnce.document(), settings);

    QPlainTextEdit staged;
    staged.document()->setPlainText("an earlier post\n");
    TStagedPost post(staged, text, settings, shownEnd, step);
    // At once: at least the asked part, in whole lines, without the earlier post.
    const QString shown =
        brindle::ui::EditorTextOf(*staged.document()).remove(QChar::ObjectReplacementCharacter);
    QCOMPARE(text.left(shown.size()), shown);
    QVERIFY(shown.size() >= std::min<qsizetype>(shownEnd, text.size()));
    if (post.Pending())
      QVERIFY(shown.isEmpty() || shown.endsWith(u'\n'));
    if (byIdleSteps)
      QTRY_VERIFY(!post.Pending());
    else
      post.Finish();

    QCOMPARE(brindle::ui::EditorTextOf(*staged.document()),
             brindle::ui::EditorTextOf(*atOnce.document()));
    QCOMPARE(CharacterFormats(*staged.document()), CharacterFormats(*atOnce.document()));
    QVERIFY(!staged.document()->isUndoAvailable());
    QVERIFY(!staged.document()->isModified());
    QCOMPARE(staged.textCursor().position(), 0);
  }

  // Typing while the rest is coming: the whole post is put in first, the typed text stays
  // where it was typed, the rest's colours land on their words, and Save writes it all.
  void typingAndSavingWhilePendingKeepsTheWholePost() {
    TLongPost post;
    TProgram program;
    WhilePending(program, post, [&post](TForm2* window) {
      window->RichEdit1->moveCursor(QTextCursor::Start);
      QTest::keyClicks(window->RichEdit1, "typed ");
      const QString text = DocumentText(window);
      const int answer = text.lastIndexOf("Accepted Answer");
      QCOMPARE(ColourAt(window, answer), QColor(255, 0, 0));
      QVERIFY(ColourAt(window, answer - 2) != QColor(255, 0, 0));
      QCOMPARE(text[text.lastIndexOf("[at:\"p_0") - 1], QChar::ObjectReplacementCharacter);
      // Undo takes back the typing, never a part of the post.
      while (window->RichEdit1->document()->isUndoAvailable())
        window->RichEdit1->undo();
      QCOMPARE(DocumentText(window).remove(QChar::ObjectReplacementCharacter), post.text);
      QTest::keyClicks(window->RichEdit1, "typed ");
      window->sbSave->click();
      window->sbClose->click();
    });
    QCOMPARE(post.Saved(), post.Expected("typed " + post.text));
  }

  void ctrlSWhilePendingSavesTheWholePost() {
    TLongPost post;
    TProgram program;
    WhilePending(program, post, [&post](TForm2* window) {
      window->edTopic->setFocus();
      window->edTopic->setText("Long, renamed");
      window->activateWindow();
      QTRY_COMPARE(QApplication::activeWindow(), window);
      QVERIFY(DocumentText(window).size() < post.text.size());
      QTest::keyClick(window->edTopic, Qt::Key_S, Qt::ControlModifier);
      QVERIFY(!window->sbSave->isEnabled());
      window->sbClose->click();
    });
    QCOMPARE(post.Saved(), post.Expected(post.text));
    QCOMPARE(post.folder.Read("Posts/Index.txt"), std::string("tip_0001 : Long, renamed\r\n"));
  }

  void findWhilePendingSearchesTheWholePost() {
    TLongPost post;
    TProgram program;
    WhilePending(program, post, [&post](TForm2* window) {
      window->FindBox->FindDialogText->setText("line 39999 ");
      window->FindBox->btFindNext->click();
      const QTextCursor found = window->RichEdit1->textCursor();
      QCOMPARE(found.selectedText(), QString("line 39999 "));
      QCOMPARE(DocumentText(window).remove(QChar::ObjectReplacementCharacter), post.text);
      window->FindBox->close();
      window->sbClose->click();
    });
  }

  // Closing while the rest is coming stops it; the next post opens whole.
  void closingWhilePendingStopsTheRest() {
    TLongPost post;
    TProgram program;
    WhilePending(program, post, [](TForm2* window) { window->sbClose->click(); });
    const TForm2& closed = program.form.PostWindow();
    QVERIFY(DocumentText(&closed).isEmpty());
    QTest::qWait(20);  // no step of the closed post comes any more
    QVERIFY(DocumentText(&closed).isEmpty());
    WhilePending(program, post, [&post](TForm2* window) {
      QTRY_COMPARE(DocumentText(window).remove(QChar::ObjectReplacementCharacter), post.text);
      QVERIFY(!window->sbSave->isEnabled());
      window->sbClose->click();
    });
  }
};

QTEST_MAIN(TStagedPostTest)
#include "staged_post_test.moc"
