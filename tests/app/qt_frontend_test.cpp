// The desktop front end: questions default to No, prompts hide passwords, status texts reach
// their sink decoded, files go to the desktop's trash.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ui/form_translator.h"
#include "ui/qt_frontend.h"
#include "ui/text_bridge.h"
#include "ui/translate.h"
#include "util/codepage.h"
#include "util/language_file.h"
#include "util/translate_engine.h"
#include "window_test_support.h"

using brindle::ui::TQtFrontEnd;

using brindle::test::WhenModalOpens;

namespace {

// The windows translate with the language file `name` (from the source tree) while it lives;
// an empty name: no translation.
class TLanguageScope {
 public:
  // An empty name returns before anything is loaded or registered, so the windows keep their own
  // texts; the destructor then only resets a translator that this scope never set.
  explicit TLanguageScope(const QString& name) {
    if (name.isEmpty())
      return;
    QVERIFY(brindle::LoadLanguageFile(BRINDLE_SOURCE_DIR "/lang/" + name.toStdString(), engine_));
    // The engine is filled from the file first and handed to the windows last, by address: engine_
    // has to stay where it is for as long as it is registered.
    brindle::ActivateTranslation(engine_);
    brindle::ui::UseTranslator(&engine_);
  }
  // The destructor body runs before engine_ is destroyed, so the windows lose the pointer while it
  // is still valid.
  ~TLanguageScope() { brindle::ui::UseTranslator(nullptr); }
  // A copy would hold an engine at another address than the registered one, and its destruction
  // would switch off the translation while the first scope still lives.
  TLanguageScope(const TLanguageScope&) = delete;
  TLanguageScope& operator=(const TLanguageScope&) = delete;

 private:
  brindle::TTranslateEngine engine_;
};

}  // namespace

// Each test that opens a dialog hands WhenModalOpens its handler first, because the front end's
// call blocks until the dialog is closed. What a handler learns goes into locals captured by
// reference and is checked after the call, when the dialog is gone.
class TQtFrontEndTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the tests. The byte strings below rely on it: in GBK the two bytes C4 E3 are
  // the one character 你.
  void initTestCase() { brindle::SetCodePage("GBK"); }

  void enterAnswersAQuestionWithItsDefault_data() {
    QTest::addColumn<bool>("defaultYes");
    QTest::newRow("No by default") << false;
    QTest::newRow("Yes when asked for") << true;
  }

  void enterAnswersAQuestionWithItsDefault() {
    QFETCH(bool, defaultYes);
    TQtFrontEnd frontEnd;
    QString shown;
    WhenModalOpens([&shown](QWidget* modal) {
      shown = qobject_cast<QMessageBox*>(modal)->text();
      QTest::keyClick(modal, Qt::Key_Return);
    });
    // With only Return pressed, the answer has to equal the default passed in: false gives false,
    // true gives true. A front end that ignored the argument would fail one of the two rows.
    QCOMPARE(frontEnd.AskYesNo("Delete \xC4\xE3?", "Confirmation", defaultYes), defaultYes);
    QCOMPARE(shown, QString::fromUtf8("Delete 你?"));
  }

  // A question is answered as in other desktop programs: the underlined letter alone or with
  // Alt, Enter for the default (No), Esc for No; in English and under Chinese.lng.
  void aQuestionIsAnsweredByItsKeys_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("yes");
    for (const char* language : {"", "Chinese.lng"}) {
      // Adds a row named after language and key, such as "English Alt+Y", and fills its first
      // column. The caller streams the other three values into the returned row, in the order the
      // columns were added.
      const auto row = [language](const char* name) -> QTestData& {
        return QTest::addRow("%s %s", *language ? language : "English", name) << language;
      };
      row("Y") << int(Qt::Key_Y) << int(Qt::NoModifier) << true;
      row("Alt+Y") << int(Qt::Key_Y) << int(Qt::AltModifier) << true;
      row("N") << int(Qt::Key_N) << int(Qt::NoModifier) << false;
      row("Alt+N") << int(Qt::Key_N) << int(Qt::AltModifier) << false;
      row("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << false;
      row("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier) << false;
    }
  }

  void aQuestionIsAnsweredByItsKeys() {
    QFETCH(QString, language);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, yes);
    // Set before the question is asked, so the buttons are made under the chosen language, and
    // kept until the test ends.
    const TLanguageScope scope(language);
    TQtFrontEnd frontEnd;
    QStringList buttons;
    WhenModalOpens([&](QWidget* modal) {
      // The labels are collected before the key is sent, since the key closes the box.
      for (QAbstractButton* button : qobject_cast<QMessageBox*>(modal)->buttons())
        buttons << button->text();
      QTest::keyClick(modal, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
      // A button's letter clicks it as the mouse would, shown pressed for a moment.
      QTRY_VERIFY(!modal->isVisible());
    });
    // The default is No here, so Enter and Esc both expect false; only the two Y rows expect true.
    QCOMPARE(frontEnd.AskYesNo("Delete?", "Confirmation", false), yes);
    // Sorting makes the comparison independent of the order in which the box lists its buttons.
    // The expected lists are written in sorted order: "&No" before "&Yes", and 否 (U+5426) before 是
    // (U+662F). Both languages underline N and Y, so the same key rows serve both.
    buttons.sort();
    const QStringList shown =
        language.isEmpty() ? QStringList{"&No", "&Yes"}
                           : QStringList{QString::fromUtf8("否(&N)"), QString::fromUtf8("是(&Y)")};
    QCOMPARE(buttons, shown);
  }

  // A question of several answers: each answer's letter, Enter for the default, Esc and the
  // Cancel button's letter for none.
  void aChoiceIsAnsweredByItsKeys_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("choice");
    for (const char* language : {"", "Chinese.lng"}) {
      const auto row = [language](const char* name) -> QTestData& {
        return QTest::addRow("%s %s", *language ? language : "English", name) << language;
      };
      // The last column is the index in the list of answers given to AskChoice: 0 for Save, 1 for
      // Don't Save, and -1 when the question is dismissed without either.
      row("S") << int(Qt::Key_S) << int(Qt::NoModifier) << 0;
      row("Alt+N") << int(Qt::Key_N) << int(Qt::AltModifier) << 1;
      row("N") << int(Qt::Key_N) << int(Qt::NoModifier) << 1;
      row("C") << int(Qt::Key_C) << int(Qt::NoModifier) << -1;
      row("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << 0;
      row("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier) << -1;
    }
  }

  void aChoiceIsAnsweredByItsKeys() {
    QFETCH(QString, language);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, choice);
    const TLanguageScope scope(language);
    TQtFrontEnd frontEnd;
    WhenModalOpens([&](QWidget* modal) {
      QTest::keyClick(modal, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
      // A button's letter clicks it as the mouse would, shown pressed for a moment.
      QTRY_VERIFY(!modal->isVisible());
    });
    // The labels are translated here, by the caller, so this has to come after the scope is set.
    // They are turned into bytes because the front end takes byte strings, and they keep the &
    // that marks the letter to press.
    const std::string save = brindle::ui::TextToBytes(brindle::ui::TrMnemonic("&Save"));
    const std::string dontSave = brindle::ui::TextToBytes(brindle::ui::TrMnemonic("Do&n't Save"));
    // The final 0 makes Save the default, which is why the Enter row expects 0.
    QCOMPARE(frontEnd.AskChoice("Close?", "Confirmation", {save, dontSave}, 0), choice);
  }

  void aPromptIsWideEnoughForItsCaption() {
    TQtFrontEnd frontEnd;
    const QString caption("Please answer this question.");
    int width = 0, captionWidth = 0;
    WhenModalOpens([&](QWidget* modal) {
      // The width can only be measured while the dialog is open; the caption is measured with the
      // dialog's own font for comparison.
      width = modal->width();
      captionWidth = modal->fontMetrics().horizontalAdvance(caption);
      qobject_cast<QInputDialog*>(modal)->reject();
    });
    std::string answer;
    frontEnd.AskText(caption.toStdString(), "Question: 1 + 2 = ?        ", answer, false);
    // The prompt text is shorter than what the caption needs, so a dialog sized by its contents
    // alone could fail here. On failure both widths are printed.
    QVERIFY2(width > captionWidth + 100, qPrintable(QString("%1 %2").arg(width).arg(captionWidth)));
  }

  // The box is wide enough for its caption and never cuts its text.
  void aMessageBoxShowsItsWholeCaptionAndText_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::newRow("long caption, short text") << "Please answer this question, the whole of it"
                                              << "Find finished!";
    QTest::newRow("short caption, longer text")
        << ""
        << "This group has been parked sucessfully, the posts are in the library now.";
    QTest::newRow("a long title")
        << "Confirmation"
        << "Move the post \"How to read a file whose name holds blanks, "
           "quotes and a very long path\" of the group Delphi to the trash?";
  }

  void aMessageBoxShowsItsWholeCaptionAndText() {
    QFETCH(QString, caption);
    QFETCH(QString, text);
    TQtFrontEnd frontEnd;
    int boxWidth = 0, captionWidth = 0;
    bool textFits = false;
    WhenModalOpens([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      boxWidth = box->width();
      // Measures the title the box really carries, not the caption passed in, which is empty in
      // one row.
      captionWidth = box->fontMetrics().horizontalAdvance(box->windowTitle());
      // Qt gives the text label of a message box this object name; the lookup depends on it.
      const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
      // A wrapping label has a given width, so its height must hold all lines at that width. A
      // label that doesn't wrap must be at least as wide as its text asks for.
      textFits = label->wordWrap() ? label->height() >= label->heightForWidth(label->width())
                                   : label->width() >= label->sizeHint().width();
      box->accept();
    });
    frontEnd.ShowInfo(text.toStdString(), caption.toStdString());
    QVERIFY2(textFits, qPrintable(text));
    QVERIFY2(boxWidth > captionWidth + 100,
             qPrintable(QString("%1 %2").arg(boxWidth).arg(captionWidth)));
  }

  void passwordPromptsHideTheTyping() {
    TQtFrontEnd frontEnd;
    bool hidden = false;
    WhenModalOpens([&hidden](QWidget* modal) {
      auto* dialog = qobject_cast<QInputDialog*>(modal);
      // The echo mode is read before accept() ends the dialog, and checked only after AskText
      // returns.
      hidden = dialog->textEchoMode() == QLineEdit::Password;
      dialog->setTextValue("secret");
      dialog->accept();
    });
    // The answer is both input and output: accepting replaces "old" with "secret", while the
    // rejected prompt further down returns false and leaves "kept" as it was.
    std::string answer = "old";
    QVERIFY(frontEnd.AskText("Forum", "Password:", answer, true));
    QVERIFY(hidden);
    QCOMPARE(answer, std::string("secret"));

    WhenModalOpens([](QWidget* modal) { qobject_cast<QInputDialog*>(modal)->reject(); });
    answer = "kept";
    QVERIFY(!frontEnd.AskText("Question", "Question: 1 + 2 = ? ", answer, false));
    QCOMPARE(answer, std::string("kept"));
  }

  void statusTextsReachTheirSinkDecoded() {
    TQtFrontEnd frontEnd;
    QString status;
    // The sink is set before the status, and receives text already decoded from GBK, not the raw
    // bytes.
    frontEnd.SetStatusSink([&status](const QString& text) { status = text; });
    frontEnd.SetStatus("Total 3 \xC4\xE3");
    QCOMPARE(status, QString::fromUtf8("Total 3 你"));
  }

  void filesAndFoldersGoToTheTrash() {
    QTemporaryDir home;
    // The desktop's trash lives under this folder, so the test's files land in the temporary
    // directory and not in the trash of whoever runs the tests.
    qputenv("XDG_DATA_HOME", home.filePath("data").toLocal8Bit());
    QDir(home.path()).mkpath("data");
    QDir(home.path()).mkpath("group/Attach");
    QFile file(home.filePath("post.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    TQtFrontEnd frontEnd;
    QVERIFY(frontEnd.MoveToTrash(home.filePath("post.txt").toStdString()));
    // A folder is moved with its contents, and a path ending in a slash has to work too.
    QVERIFY(frontEnd.MoveToTrash(home.filePath("group").toStdString() + "/"));
    QVERIFY(!QFile::exists(home.filePath("post.txt")));
    QVERIFY(!QFile::exists(home.filePath("group")));
    QVERIFY(!frontEnd.MoveToTrash(home.filePath("missing.txt").toStdString()));
  }

  // A fresh account has no ~/.local/share: the trash is made there, with its files and info
  // folders, and nothing appears in the folder the program was started from.
  void aMissingTrashIsMadeInTheHomeFolder() {
    QTemporaryDir home;
    QTemporaryDir started;
    // The home and current folders belong to the whole process, so they are saved here and put
    // back before the checks on the result.
    const QByteArray savedHome = qgetenv("HOME");
    const QString savedCurrent = QDir::currentPath();
    qputenv("HOME", home.path().toLocal8Bit());
    // An earlier test sets this variable. Without it the data folder falls back to .local/share
    // under HOME, the case wanted here.
    qunsetenv("XDG_DATA_HOME");
    QDir::setCurrent(started.path());
    QDir(home.path()).mkpath("Notes");
    QFile file(home.filePath("Notes/tip_0001.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    TQtFrontEnd frontEnd;
    // The result is kept in a variable because a failing QVERIFY returns at once, which would skip
    // restoring the folder and HOME below.
    const bool moved =
        frontEnd.MoveToTrash(home.filePath("Notes/tip_0001.txt").toStdString()).has_value();
    QDir::setCurrent(savedCurrent);
    qputenv("HOME", savedHome);
    QVERIFY(moved);
    QVERIFY(QFile::exists(home.filePath(".local/share/Trash/files/tip_0001.txt")));
    // The trash keeps a record beside each file, under the same name with .trashinfo added; both
    // must exist for the desktop to restore it.
    QVERIFY(QFile::exists(home.filePath(".local/share/Trash/info/tip_0001.txt.trashinfo")));
    // A trash path taken as relative would have left its folders here, in what was the current
    // folder during the move.
    QCOMPARE(QDir(started.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
  }
};

// Supplies main() with a QApplication, which the dialogs need.
QTEST_MAIN(TQtFrontEndTest)
#include "qt_frontend_test.moc"
