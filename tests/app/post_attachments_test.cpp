// Attaching files and pictures in the post window without dropping them: Insert attachment...
// in the context menu copies the chosen file into the group's attachments and puts its
// marker in; a pasted picture is saved there as a PNG file and shown before its marker.
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QTextBlock>
#include <QToolButton>

#include "postwindow/post_editor.h"
#include "postwindow/post_window.h"
#include "window_test_support.h"

using brindle::postwindow::TForm2;
using brindle::test::TKnowledgeBaseFolder;
using brindle::test::TProgram;
using brindle::test::WhenModalOpens;

namespace {

// The three files have to agree: the ini points the group Notes at Posts, and the index's key
// tip_0041 is the post's file name without ".txt". The index lists one post, so row 0 in
// EditAndSave is that post.
void WriteGroup(const TKnowledgeBaseFolder& folder) {
  folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Notes", "Posts"));
  folder.Write("Posts/Index.txt", "tip_0041 : Notes\r\n");
  folder.Write("Posts/tip_0041.txt", "first line\r\n");
}

// The attachment markers of `text` and the files they name.
QStringList Markers(const QString& text) {
  QStringList names;
  // The name is what stands between the quotes: [at:"a.png"] gives a.png. An empty name gives no
  // match.
  static const QRegularExpression marker(QStringLiteral("\\[at:\"([^\"]+)\"\\]"));
  for (const QRegularExpressionMatch& match : marker.globalMatch(text))
    names << match.captured(1);
  return names;
}

bool HasPicture(const QTextDocument& document) {
  // A picture in a QTextDocument takes one character of its text, U+FFFC, so looking for that
  // character is enough.
  return document.toRawText().contains(QChar::ObjectReplacementCharacter);
}

// Opens the post for editing, lets `act` attach, saves and closes.
void EditAndSave(TProgram& program, const std::function<void(TForm2&)>& act) {
  program.form.List().SelectRow(0);
  // Set before piEditClick, because `act` has to run inside the modal window which that click
  // opens. A QVERIFY that fails in `act` leaves `act` alone, so the save and the close below still
  // run.
  WhenModalOpens([&act](QWidget* modal) {
    auto* window = qobject_cast<TForm2*>(modal);
    QVERIFY(window != nullptr);
    window->RichEdit1->moveCursor(QTextCursor::End);
    act(*window);
    window->sbSave->click();
    window->sbClose->click();
  });
  program.form.Commands().piEditClick();
}

}  // namespace

class TPostAttachmentsTest : public QObject {
  Q_OBJECT

 private slots:
  void insertAttachmentCopiesTheChosenFile() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    folder.Write("outside/report.txt", "the report");
    TProgram program;
    const QString chosen = QString::fromStdString(folder.FilePath("outside/report.txt"));
    EditAndSave(program, [&chosen](TForm2& window) {
      // The menu items' enabled state is worked out here, so it is read only after this call.
      window.PreparePopupMenu();
      QVERIFY(window.mnInsertAttachment->isEnabled());
      // Set from inside the open post window, and before the trigger, for the file dialog that
      // comes up on top of it.
      WhenModalOpens([&chosen](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog != nullptr);
        dialog->selectFile(chosen);
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own accept still runs.
        static_cast<QDialog*>(dialog)->accept();
      });
      window.mnInsertAttachment->trigger();
    });
    const QStringList markers = Markers(QString::fromStdString(folder.Read("Posts/tip_0041.txt")));
    QCOMPARE(markers.size(), 1);
    // The copy is named after the post and keeps the chosen file's extension; what comes between
    // is left open.
    QVERIFY2(markers[0].startsWith("tip_0041_") && markers[0].endsWith(".txt"),
             qPrintable(markers[0]));
    QCOMPARE(folder.Read("Posts/Attach/" + markers[0].toStdString()), std::string("the report"));
  }

  // Ctrl+V and the menu's Paste alike.
  void aPastedPictureBecomesAnAttachment_data() {
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("Ctrl+V") << false;
    QTest::newRow("Paste") << true;
  }
  void aPastedPictureBecomesAnAttachment() {
    QFETCH(bool, byMenu);
    TKnowledgeBaseFolder folder;
    WriteGroup(folder);
    TProgram program;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QGuiApplication::clipboard()->setImage(picture);
    bool shown = false;
    EditAndSave(program, [byMenu, &shown](TForm2& window) {
      if (byMenu) {
        window.PreparePopupMenu();
        QVERIFY(window.pnPaste->isEnabled());
        window.pnPasteClick();
      } else {
        QTest::keyClick(window.RichEdit1, Qt::Key_V, Qt::ControlModifier);
      }
      // Read while the window is open, since the saved file is checked for the marker only.
      shown = HasPicture(*window.RichEdit1->document());
    });
    QVERIFY(shown);
    const QStringList markers = Markers(QString::fromStdString(folder.Read("Posts/tip_0041.txt")));
    QCOMPARE(markers.size(), 1);
    QVERIFY2(markers[0].endsWith(".png"), qPrintable(markers[0]));
    // A file that can't be read as an image gives a null QImage of size 0 x 0, which fails the
    // comparison with 40 x 30 too.
    const QImage saved(
        QString::fromStdString(folder.FilePath("Posts/Attach/" + markers[0].toStdString())));
    QCOMPARE(saved.size(), picture.size());
    // The clipboard outlives this run of the test, so the picture is taken off it again.
    QGuiApplication::clipboard()->clear();
  }
};

QTEST_MAIN(TPostAttachmentsTest)
#include "post_attachments_test.moc"
