// A post shown decorated: colours, underlined links, pictures and icons in front of the
// attachment markers, outside-reaching markers left without picture, and the post saved back
// byte for byte. Double-clicks on each link kind open through the front end.
#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTextBlock>
#include <QToolButton>

#include "postwindow/post_editor.h"
#include "postwindow/post_window.h"
#include "ui/text_bridge.h"
#include "window_test_support.h"

using brindle::postwindow::TForm2;
using brindle::test::TKnowledgeBaseFolder;
using brindle::test::TProgram;
using brindle::test::WhenModalOpens;

namespace {

// GBK text and a byte the code page lacks stand before the decorated words.
const std::string kPost =
    "\xC4\xE3\xFF procedure Test; begin end;\r\n"
    "Accepted Answer: see http://x.org/a\r\n"
    "Home:https://z.org mail me@x.com or me@host\r\n"
    "[at:\"tip_0041_1.png\"]\r\n"
    "[AT:\"TIP_0041_2.TXT\"] capitals\r\n"
    "[at:\"../secret.png\"]\r\n"
    "/tmp/x/file.txt\r\n";

// The attachment is stored in lower case while its marker is in capitals, so finding it requires
// ignoring case. secret.png lies exactly where "../secret.png" leads from Attach: if it gets no
// picture, the path was refused and not merely empty.
void WriteGroup(const TKnowledgeBaseFolder& folder) {
  folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Notes", "Posts"));
  folder.Write("Posts/Index.txt", "tip_0041 : Test decorated\r\n");
  folder.Write("Posts/tip_0041.txt", kPost);
  folder.Write("Posts/Attach/tip_0041_2.txt", "notes");
  QImage picture(800, 600, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  picture.save(QString::fromStdString(folder.FilePath("Posts/Attach/tip_0041_1.png")));
  picture.save(QString::fromStdString(folder.FilePath("Posts/secret.png")));
}

TForm2* PostWindowOf(QWidget* modal) {
  return qobject_cast<TForm2*>(modal);
}

// An embedded picture counts as one character, so indexes found in this text can be used as cursor
// positions even after decorating.
QString DocumentText(const TForm2* window) {
  return brindle::ui::EditorTextOf(*window->RichEdit1->document());
}

QTextCharFormat FormatAt(const TForm2* window, int position) {
  QTextCursor cursor(window->RichEdit1->document());
  cursor.setPosition(position + 1);  // the format of the character before the cursor
  return cursor.charFormat();
}

// Looks only at the first letter of the word. A word that is not in the text gives an invalid
// colour, which equals none of the expected ones.
QColor ColourOf(const TForm2* window, const QString& word, int from = 0) {
  const int at = DocumentText(window).indexOf(word, from);
  return at < 0 ? QColor() : FormatAt(window, at).foreground().color();
}

// The middle of the character at `position`, in the editor's viewport.
QPoint PointOf(const TForm2* window, int position) {
  QTextCursor cursor(window->RichEdit1->document());
  cursor.setPosition(position);
  const QRect before = window->RichEdit1->cursorRect(cursor);
  cursor.setPosition(position + 1);
  const QRect after = window->RichEdit1->cursorRect(cursor);
  // Behind the last character of a screen line the caret may already stand on the next line, and
  // the average of the two places would mean nothing. The point is then taken two pixels inside
  // the character's left edge.
  const int x =
      after.top() == before.top() ? (before.left() + after.left()) / 2 : before.left() + 2;
  return {x, before.center().y()};
}

// `offset` counts characters from the start of the first occurrence: 7 in "Home:https" is the
// second "t" of the address. The text must be present.
QPoint PointOfText(const TForm2* window, const QString& text, int offset = 0) {
  return PointOf(window, DocumentText(window).indexOf(text) + offset);
}

// The event is sent straight to the viewport, so the result does not depend on where the real
// pointer is.
void MoveMouse(QWidget* viewport, const QPoint& pos) {
  QMouseEvent move(QEvent::MouseMove, pos, viewport->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
}

void OpenForEditing(TProgram& program, std::function<void(TForm2*)> check) {
  program.form.List().SelectRow(0);
  WhenModalOpens([check = std::move(check)](QWidget* modal) {
    TForm2* window = PostWindowOf(modal);
    QVERIFY(window != nullptr);
    check(window);
    window->sbClose->click();
  });
  program.form.Commands().piEditClick();
}

}  // namespace

class TPostDecorationTest : public QObject {
  Q_OBJECT

 private slots:
  void aPostIsShownDecorated() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    program.form.SearchBar().Edit1()->setText("test");
    OpenForEditing(program, [](TForm2* window) {
      const QColor blue(0, 0, 255), maroon(128, 0, 0), red(255, 0, 0), silver(192, 192, 192);
      QCOMPARE(ColourOf(window, "procedure"), blue);
      QCOMPARE(ColourOf(window, "Test"), maroon);
      QCOMPARE(ColourOf(window, "begin"), blue);
      QCOMPARE(ColourOf(window, "Accepted Answer"), red);
      QCOMPARE(ColourOf(window, "[at:\"tip_0041_1"), silver);
      QCOMPARE(ColourOf(window, "[at:\"../"), silver);
      QVERIFY(ColourOf(window, "capitals") != silver);
      const int link = DocumentText(window).indexOf("http://x.org");
      QVERIFY(FormatAt(window, link).fontUnderline());
      QVERIFY(!FormatAt(window, link - 2).fontUnderline());

      // A picture (scaled to 400 x 300) and an icon go in front of the two markers whose
      // files exist; none in front of the one reaching outside the folder.
      const QString text = DocumentText(window);
      const int picture = text.indexOf("[at:\"tip_0041_1") - 1;
      QCOMPARE(text[picture], QChar::ObjectReplacementCharacter);
      const QTextImageFormat image = FormatAt(window, picture).toImageFormat();
      const QImage shown = window->RichEdit1->document()
                               ->resource(QTextDocument::ImageResource, QUrl(image.name()))
                               .value<QImage>();
      QCOMPARE(shown.size(), QSize(400, 300));
      QCOMPARE(text[text.indexOf("[AT:") - 1], QChar::ObjectReplacementCharacter);
      QCOMPARE(text[text.indexOf("[at:\"../") - 1], u'\n');
      QCOMPARE(text.count(QChar::ObjectReplacementCharacter), 2);

      // Decorating is no change and no step to undo.
      QVERIFY(!window->sbSave->isEnabled());
      QVERIFY(!window->RichEdit1->document()->isUndoAvailable());
      QVERIFY(!window->RichEdit1->document()->isModified());
    });
  }

  // The colour of one post never reaches the next: a plain post opened after one with an
  // answer shows in the editor's plain colour.
  void noColourLeaksFromOnePostToTheNext() {
    TKnowledgeBaseFolder folder;
    folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Notes", "Posts"));
    folder.Write("Posts/Index.txt", "tip_0002 : Plain\r\ntip_0001 : Answered\r\n");
    folder.Write("Posts/tip_0002.txt", "plain words only\r\n");
    folder.Write("Posts/tip_0001.txt", "a question\r\nAccepted Answer\r\nthe answer\r\n");
    TProgram program;
    program.form.Menus().mnDelphiSyntax()->setChecked(false);
    QColor plain;
    const auto open = [&program](int row, std::function<void(TForm2*)> check) {
      program.form.List().SelectRow(row);
      WhenModalOpens([check = std::move(check)](QWidget* modal) {
        TForm2* window = PostWindowOf(modal);
        QVERIFY(window != nullptr);
        check(window);
        window->sbClose->click();
      });
      program.form.Commands().piEditClick();
    };
    open(0, [&plain](TForm2* window) { plain = ColourOf(window, "plain"); });
    open(1,
         [](TForm2* window) { QCOMPARE(ColourOf(window, "Accepted Answer"), QColor(255, 0, 0)); });
    open(0, [&plain](TForm2* window) {
      QCOMPARE(ColourOf(window, "plain"), plain);
      QCOMPARE(ColourOf(window, "only"), plain);
    });
    QVERIFY(plain != QColor(255, 0, 0));
  }

  // Pictures are decoded off the UI thread: the post shows at once with the pictures' places,
  // and each picture arrives when it is decoded; a picture past the sane pixel count is never
  // decoded and shows as an icon with its size.
  // The editor lays out only what it shows, and the pictures are drawn by the window's own
  // handler: each stands in its line at the fitted size, drawn once decoded.
  void picturesAreDrawnInTheirLinesAtTheirSize() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    OpenForEditing(program, [](TForm2* window) {
      window->resize(900, 700);
      const int picture = DocumentText(window).indexOf("[at:\"tip_0041_1") - 1;
      QTextCursor cursor(window->RichEdit1->document());
      cursor.setPosition(picture);
      const QRect line = window->RichEdit1->cursorRect(cursor);
      QVERIFY2(line.height() >= 300, qPrintable(QString::number(line.height())));
      // The picture sits on the line's base, from the caret's place.
      const QPoint middle(line.left() + 200, line.bottom() - 150);
      QVERIFY(window->RichEdit1->viewport()->rect().contains(middle));
      QTRY_COMPARE(window->RichEdit1->viewport()->grab().toImage().pixelColor(middle),
                   QColor(Qt::darkGreen));
    });
  }

  void picturesArriveWithoutHoldingTheWindow() {
    TKnowledgeBaseFolder folder;
    folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Notes", "Posts"));
    folder.Write("Posts/Index.txt", "tip_0041 : Pictures\r\n");
    folder.Write("Posts/tip_0041.txt",
                 "[at:\"tip_0041_1.png\"]\r\nbetween\r\n[at:\"tip_0041_2.png\"]\r\n");
    QDir().mkpath(QString::fromStdString(folder.FilePath("Posts/Attach")));
    QImage large(3000, 2000, QImage::Format_RGB32);
    large.fill(Qt::darkGreen);
    QVERIFY(large.save(QString::fromStdString(folder.FilePath("Posts/Attach/tip_0041_1.png"))));
    QImage huge(12000, 12000, QImage::Format_Mono);
    huge.fill(0);
    QVERIFY(huge.save(QString::fromStdString(folder.FilePath("Posts/Attach/tip_0041_2.png"))));
    TProgram program;
    OpenForEditing(program, [](TForm2* window) {
      const QString text = DocumentText(window);
      const auto pictureBefore = [&](const char* marker) {
        const QTextImageFormat image = FormatAt(window, text.indexOf(marker) - 1).toImageFormat();
        return window->RichEdit1->document()
            ->resource(QTextDocument::ImageResource, QUrl(image.name()))
            .value<QImage>();
      };
      const QImage icon = pictureBefore("[at:\"tip_0041_2");
      QVERIFY2(icon.height() < 100 && icon.width() < 200,
               qPrintable(QString("%1x%2").arg(icon.width()).arg(icon.height())));
      // The large one: its place first (a light frame of the fitted size), then the picture.
      const QImage place = pictureBefore("[at:\"tip_0041_1");
      QCOMPARE(place.size(), QSize(400, 267));
      QTRY_COMPARE(pictureBefore("[at:\"tip_0041_1").pixelColor(200, 130), QColor(Qt::darkGreen));
      QCOMPARE(pictureBefore("[at:\"tip_0041_1").size(), QSize(400, 267));
    });
  }

  void keywordsFollowTheOption() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    program.form.Menus().mnDelphiSyntax()->setChecked(false);
    OpenForEditing(program, [](TForm2* window) {
      QVERIFY(ColourOf(window, "procedure") != QColor(0, 0, 255));
      QCOMPARE(ColourOf(window, "Accepted Answer"), QColor(255, 0, 0));
    });
  }

  void aPostWithPicturesIsSavedByteForByte() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    OpenForEditing(program, [](TForm2* window) {
      // Typing a letter and deleting it leaves the text as it was but counts as an edit. That
      // enables Save and makes it write the whole post again.
      QTest::keyClick(window->RichEdit1, Qt::Key_End, Qt::ControlModifier);
      QTest::keyClick(window->RichEdit1, Qt::Key_X);
      QTest::keyClick(window->RichEdit1, Qt::Key_Backspace);
      QVERIFY(window->sbSave->isEnabled());
      window->sbSave->click();
    });
    // The comparison covers the byte that the code page lacks, the CRLF line ends and the markers,
    // and it would also fail if a picture's placeholder had been written.
    QCOMPARE(folder.Read("Posts/tip_0041.txt"), kPost);
  }

  void doubleClicksOpenEachLinkKindThroughTheFrontEnd() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    const std::string attach = folder.FilePath("Posts/Attach/");
    OpenForEditing(program, [](TForm2* window) {
      QWidget* viewport = window->RichEdit1->viewport();
      const auto doubleClick = [&](const QString& text, int offset,
                                   Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseDClick(viewport, Qt::LeftButton, modifiers, PointOfText(window, text, offset));
      };
      doubleClick("http://x.org/a", 3);
      doubleClick("Home:", 1);  // the label before an address: no link
      doubleClick("Home:", 7);
      doubleClick("me@x.com", 1);
      doubleClick("me@host", 1);
      doubleClick("[at:\"tip_0041_1", 3);
      doubleClick("[at:\"tip_0041_1", 3, Qt::ControlModifier);
      doubleClick("[AT:", 3);       // capitals: not a link under the pointer
      doubleClick("[at:\"../", 3);  // reaches outside the attachments folder
      doubleClick("/tmp/x/file.txt", 4);
      doubleClick("procedure", 2);
    });
    const std::vector<std::string> expected = {
        "open: http://x.org/a",
        "open: https://z.org",
        "open: mailto:me@x.com",
        "open: me@host",
        "open: " + attach + "tip_0041_1.png",
        "open: " + attach,
    };
    std::vector<std::string> inOrder;
    for (const std::string& event : program.frontEnd.events) {
      if (event.rfind("open: ", 0) == 0 || event.rfind("open: ", 0) == 0)
        inOrder.push_back(event);
    }
    QCOMPARE(inOrder, expected);
    // A path that does not exist is not handed to the desktop's opener: the user is told.
    QCOMPARE(program.frontEnd.EventsStartingWith("error: "),
             std::vector<std::string>{"error: The file /tmp/x/file.txt is missing."});
  }

  void thePointerShowsItsPlaceAndAHandOverLinks() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    OpenForEditing(program, [](TForm2* window) {
      QWidget* viewport = window->RichEdit1->viewport();
      MoveMouse(viewport, PointOfText(window, "Home:", 1));
      // Lines and columns count from 1: offset 1 in "Home:" is column 2. The label and the address
      // are separate words although no space divides them.
      QCOMPARE(window->StatusBar1->text(), QString("  Line 3, Col 2 : Home:"));
      QVERIFY(window->LinkAtMouse().empty());
      QCOMPARE(viewport->cursor().shape(), Qt::IBeamCursor);
      MoveMouse(viewport, PointOfText(window, "https://", 2));
      // The address begins after the five characters of "Home:", so offset 2 in it is index 7 of
      // the line and column 8.
      QCOMPARE(window->StatusBar1->text(), QString("  Line 3, Col 8 : https://z.org"));
      // The pointing hand and LinkAtMouse go together: over the label the link was empty and the
      // text cursor stayed.
      QCOMPARE(window->LinkAtMouse(), std::string("https://z.org"));
      QCOMPARE(viewport->cursor().shape(), Qt::PointingHandCursor);
      // Over an attachment the word is the file's full path.
      MoveMouse(viewport, PointOfText(window, "[at:\"tip_0041_1", 2));
      QVERIFY(window->WordAtMouse().endsWith("/Posts/Attach/tip_0041_1.png"));
    });
  }
};

QTEST_MAIN(TPostDecorationTest)
#include "post_decoration_test.moc"
