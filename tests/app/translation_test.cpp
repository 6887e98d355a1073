// Window translation: the language chosen in Setting.ini translates the windows and the
// core's messages once start-up is over; every fixed text of the windows is in both shipped
// language files; exclusions, edits and fonts are left as the rules say.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QToolButton>

#include "app/class_form.h"
#include "app/import_window.h"
#include "postwindow/find_box.h"
#include "postwindow/post_window.h"
#include "ui/form_translator.h"
#include "ui/qt_frontend.h"
#include "util/codepage.h"
#include "util/language_file.h"
#include "window_test_support.h"

using brindle::test::TKnowledgeBaseFolder;
using brindle::test::TProgram;

namespace {

// The path ends in a slash because file names are appended to it directly, as in kLanguageDir +
// "English.lng".
const std::string kLanguageDir = std::string(BRINDLE_SOURCE_DIR) + "/lang/";

// Writes a knowledge base with one group of two posts; the count 2 comes back in the status texts
// the tests compare. `language` goes into Setting.ini as it stands, so an empty string gives a
// bare "Language=", the case without translation. The tests call this before they make their
// TProgram, because the language is settled during start-up.
void WriteOneGroup(const TKnowledgeBaseFolder& folder, const std::string& language) {
  folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Tips", "Posts\\Tips"));
  folder.Write("Posts/Tips/Index.txt", "C_000002 : Two\r\nC_000001 : One\r\n");
  folder.Write("Setting.ini", "[config]\r\nLanguage=" + language + "\r\n");
}

// A menu entry's words without the keyboard mnemonic its menu adds ("&Quit", "退出(&Q)").
QString Words(QString text) {
  // The suffix has to go before the single "&" signs: "退出(&Q)" loses "(&Q)" and leaves "退出", while
  // taking out "&" first would leave "退出(Q)", which the pattern no longer matches. "&Quit" has no
  // such suffix and only loses its "&".
  static const QRegularExpression suffix(QStringLiteral("\\(&.\\)$"));
  return text.remove(suffix).remove(QLatin1Char('&'));
}

// Every translatable text of the program's windows, collected without changing them.
QStringList WindowTexts(TProgram& program) {
  // An engine with no entries is enough here, since the texts go to the callback and no dictionary
  // is asked.
  brindle::TTranslateEngine none;
  brindle::ui::TFormTranslator collector(none);
  // Group names and status texts are data, as the program's own translator knows.
  collector.ExcludedNames = {QStringLiteral("PopupGroup"), QStringLiteral("Status"),
                             QStringLiteral("StatusBar1")};
  QStringList texts;
  // Handing each text back as it came is what leaves the windows as they were. A text that occurs
  // twice is listed twice.
  const auto collect = [&texts](const QString& text) {
    texts << text;
    return text;
  };
  QList<QWidget*> windows = {&program.form, program.form.Commands().FormImport(),
                             &program.form.PostWindow()};
  // topLevelWidgets also returns hidden windows, so a TClassForm is found whether or not it is on
  // screen.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (qobject_cast<brindle::app::TClassForm*>(window) != nullptr)
      windows << window;
  }
  for (QWidget* window : windows)
    collector.ForEachText(window, collect);
  return texts;
}

}  // namespace

// The tests that start the program declare the folder before the TProgram, so the settings are on
// disk when it starts and the folder is destroyed after it. Slots ending in _data supply the rows
// for the slot of the same name.
class TTranslationTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls init before each test function and each data row, and cleanup after it even when
  // it failed. The variable is therefore set before a test body makes its TProgram and does not
  // stay behind.
  void init() { qputenv("BRINDLE_LANG_DIR", QByteArray::fromStdString(kLanguageDir)); }
  void cleanup() { qunsetenv("BRINDLE_LANG_DIR"); }

  void chineseTranslatesMenusButtonsAndCoreMessages() {
    TKnowledgeBaseFolder folder;
    WriteOneGroup(folder, "Chinese.lng");
    TProgram program;

    QCOMPARE(Words(program.form.Menus().mnQuit()->text()), QString::fromUtf8("退出"));
    QCOMPARE(Words(program.form.Menus().mnAutoSearch()->text()), QString::fromUtf8("自动定位"));
    QCOMPARE(program.form.ToolBand()->sbListAll()->toolTip(), QString::fromUtf8("显示全部文章"));
    // What a screen reader reads: names set before the language was known, and the columns.
    QCOMPARE(program.form.ToolBand()->sbListAll()->accessibleName(),
             QString::fromUtf8("显示全部文章"));
    QCOMPARE(program.form.SearchBar().Edit1()->accessibleName(), QString::fromUtf8("搜索词"));
    QCOMPARE(program.form.List().TopicView()->model()->headerData(1, Qt::Horizontal).toString(),
             QString::fromUtf8("标题"));
    // The comparison covers the order of the buttons and the blank that ends each caption, not
    // just the words.
    QStringList menuButtons;
    for (const QToolButton* button :
         program.form.ToolBand()->ToolBarMenu()->findChildren<QToolButton*>())
      menuButtons << button->text();
    QCOMPARE(menuButtons,
             QStringList({QString::fromUtf8("文件(&F) "), QString::fromUtf8("编辑(&E) "),
                          QString::fromUtf8("选项(&O) "), QString::fromUtf8("帮助(&H) ")}));
    // A core message with a number, translated by its format.
    program.form.SearchBar().sbListAllClick();
    // The status text may arrive only after events have run, so this polls instead of comparing
    // once. The two leading blanks belong to the message.
    QTRY_COMPARE(program.form.Status()->text(), QString::fromUtf8("  共有 2 篇文章。"));
    // The user's own text is never translated.
    program.form.SearchBar().Edit1()->setText(QStringLiteral("Quit"));
    // Windows are translated as they show, so hiding and showing the form gives the translator
    // another chance at the edit. "Quit" is chosen because the dictionary has it: the menu entry
    // above turned into 退出.
    program.form.hide();
    program.form.show();
    QCOMPARE(program.form.SearchBar().Edit1()->text(), QStringLiteral("Quit"));
  }

  // The caption is first made during start-up, before the translation is switched on.
  void theWindowCaptionIsTranslatedFromTheStart_data() {
    QTest::addColumn<bool>("withGroup");
    QTest::newRow("a group") << true;
    QTest::newRow("a first run") << false;
  }
  void theWindowCaptionIsTranslatedFromTheStart() {
    QFETCH(bool, withGroup);
    TKnowledgeBaseFolder folder;
    if (withGroup)
      WriteOneGroup(folder, "Chinese.lng");
    else
      folder.Write("Setting.ini", "[config]\r\nLanguage=Chinese.lng\r\n");
    TProgram program;
    // With no group the whole title is fixed and can be compared exactly. With a group only its
    // beginning and the translated word for the group are checked.
    if (!withGroup) {
      // No group to name: the caption does not end on an empty "Group:".
      QCOMPARE(program.form.windowTitle(), QString("Brindle v2.33"));
      return;
    }
    QVERIFY2(program.form.windowTitle().startsWith(QString::fromUtf8("Brindle v2.33,")),
             qPrintable(program.form.windowTitle()));
    QVERIFY2(program.form.windowTitle().contains(QString::fromUtf8("分类：")),
             qPrintable(program.form.windowTitle()));
  }

  void translatedCaptionsKeepTheirLetters() {
    TKnowledgeBaseFolder folder;
    WriteOneGroup(folder, "Chinese.lng");
    TProgram program;
    // The import window's texts are read without showing it first, unlike the post window's below.
    const auto* importWindow = program.form.Commands().FormImport();
    QCOMPARE(importWindow->findChild<QLabel*>("Label3")->text(),
             QString::fromUtf8("从哪里导入？(&I)"));
    QCOMPARE(importWindow->sbStartImport->text(), QString::fromUtf8("开始导入(&N)"));
    QCOMPARE(importWindow->sbClose->text(), QString::fromUtf8("关闭(&C)"));
    brindle::postwindow::TForm2& post = program.form.PostWindow();
    post.show();  // translated as it shows
    QCOMPARE(post.mnUndo->text(), QString::fromUtf8("撤销(&U)"));
    QCOMPARE(post.pnCopy->text(), QString::fromUtf8("复制(&O)"));
    post.hide();
  }

  // The designed texts are in both languages: piOpenPage is Chinese and gets translated here,
  // while mnQuit is English already and has to stay as it is.
  void englishTranslatesTheChineseTexts() {
    TKnowledgeBaseFolder folder;
    WriteOneGroup(folder, "English.lng");
    TProgram program;
    QCOMPARE(Words(program.form.List().piOpenPage()->text()),
             QStringLiteral("Open the post's web page"));
    QCOMPARE(Words(program.form.Menus().mnQuit()->text()), QStringLiteral("Quit"));
  }

  void noLanguageLeavesTheTextsAsDesigned() {
    TKnowledgeBaseFolder folder;
    WriteOneGroup(folder, "");
    TProgram program;
    QCOMPARE(Words(program.form.Menus().mnQuit()->text()), QStringLiteral("Quit"));
    QCOMPARE(Words(program.form.List().piOpenPage()->text()), QString::fromUtf8("打开对应的网页"));
    program.form.SearchBar().sbListAllClick();
    QTRY_COMPARE(program.form.Status()->text(), QStringLiteral("  Total 2 topics."));
  }

  void windowsShownLaterAreTranslatedWhenShown() {
    TKnowledgeBaseFolder folder;
    WriteOneGroup(folder, "Chinese.lng");
    TProgram program;
    auto* late = new QWidget;
    late->setAttribute(Qt::WA_DeleteOnClose);
    auto* label = new QLabel(QStringLiteral("Find Post"), late);
    // The label is compared right after show() with no wait, so the translation has to happen
    // within that call.
    late->show();
    QCOMPARE(label->text(), QString::fromUtf8("搜索内容"));
    // WA_DeleteOnClose makes close() dispose of the window together with the label, its child;
    // neither pointer may be used afterwards.
    late->close();
  }

  void languageMenuListsTheFilesAndKeepsTheChoiceForTheNextStart() {
    TKnowledgeBaseFolder folder;
    WriteOneGroup(folder, "");
    TProgram program;
    QStringList entries;
    for (QAction* action : program.form.Menus().mnLanguage()->actions())
      entries << action->text();
    // The menu shows the files without their extension, after the entry for no translation. Entry
    // 1 is thus "Chinese", but the setting keeps the full file name, "Chinese.lng".
    QCOMPARE(entries, QStringList({"As designed (no translation)", "Chinese", "English"}));
    QVERIFY(program.form.Menus().mnLanguage()->actions().front()->isChecked());
    program.form.Menus().mnLanguage()->actions().at(1)->trigger();
    QCOMPARE(program.kb.Settings.Language, std::string("Chinese.lng"));
    QVERIFY(program.frontEnd.HasEvent(
        "info: The new language is used from the next start of the program."));
    // Setting.ini is read only after FormDestroy, the point by which the choice has to be on disk.
    program.form.FormDestroy();
    QVERIFY(folder.Read("Setting.ini").find("Language=Chinese.lng\r\n") != std::string::npos);
  }

  // Runs the translator on a hand-made window with a small dictionary, without the program. The
  // widgets cover one rule each: exclusion by class, by name and by callback, the place of the
  // mnemonic, edits, tool tips, fonts and nested menus.
  void exclusionsAndFonts() {
    brindle::TTranslateEngine engine;
    brindle::ParseLanguageText(
        "Find * Suchen\nQuit * Ende\nSave * Speichern\n[Fonts]\nTahoma*DejaVu Sans\n", engine);
    // The translator is built before the engine is activated and still follows the activation, so
    // it works on this very engine, which has to outlive it.
    brindle::ui::TFormTranslator translator(engine);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Save"));
    auto* byClass = new QCheckBox(QStringLiteral("Quit"), &window);
    auto* mnemonic = new QPushButton(QStringLiteral("&Find"), &window);
    auto* sameLetter = new QPushButton(QStringLiteral("Sav&e"), &window);
    auto* kept = new QPushButton(QStringLiteral("&Save && Quit"), &window);
    auto* byName = new QLabel(QStringLiteral("Find"), &window);
    byName->setObjectName(QStringLiteral("KeepMe"));
    auto* skipped = new QLabel(QStringLiteral("Save"), &window);
    auto* edit = new QLineEdit(QStringLiteral("Save"), &window);
    auto* fonted = new QLabel(QStringLiteral("Find"), &window);
    fonted->setToolTip(QStringLiteral("Quit"));
    QFont tahoma(QStringLiteral("Tahoma"));
    fonted->setFont(tahoma);
    auto* menu = new QMenu(&window);
    QMenu* sub = menu->addMenu(QStringLiteral("Find"));
    sub->addAction(QStringLiteral("Quit"));

    translator.TranslateForm(&window);  // inactive: nothing changes
    QCOMPARE(window.windowTitle(), QStringLiteral("Save"));

    brindle::ActivateTranslation(engine);
    translator.ExcludedClasses = {QStringLiteral("QCheckBox")};
    translator.ExcludedNames = {QStringLiteral("KeepMe")};
    translator.SkipComponent = [skipped](const QObject* object) { return object == skipped; };
    translator.TranslateForm(&window);
    QCOMPARE(window.windowTitle(), QStringLiteral("Speichern"));
    QCOMPARE(byClass->text(), QStringLiteral("Quit"));
    // "Suchen" has no "f" to carry the mnemonic, so the letter is added at the end as "(&F)". In
    // the next check "Speichern" does contain the "e" of "Sav&e", and its first "e" gets the "&".
    QCOMPARE(mnemonic->text(), QStringLiteral("Suchen(&F)"));
    QCOMPARE(sameLetter->text(), QStringLiteral("Sp&eichern"));  // the same letter takes the "&"
    QCOMPARE(kept->text(), QStringLiteral("&Save && Quit"));     // not in the dictionary
    QCOMPARE(byName->text(), QStringLiteral("Find"));
    QCOMPARE(skipped->text(), QStringLiteral("Save"));
    QCOMPARE(edit->text(), QStringLiteral("Save"));
    QCOMPARE(fonted->text(), QStringLiteral("Suchen"));
    QCOMPARE(fonted->toolTip(), QStringLiteral("Ende"));
    // family() returns the family that was asked for, so the check does not need DejaVu Sans to be
    // installed.
    QCOMPARE(fonted->font().family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(sub->title(), QStringLiteral("Suchen"));
    QCOMPARE(sub->actions().front()->text(), QStringLiteral("Ende"));
    QVERIFY(translator.IsExcluded(byClass));
    QVERIFY(!translator.IsExcluded(fonted));
  }

  // Under Chinese.lng no window, dialog or question shows an English text: every text with a
  // letter holds a Chinese character, but the program's name and version.
  void underChineseEveryShownTextIsChinese() {
    TKnowledgeBaseFolder folder;
    WriteOneGroup(folder, "Chinese.lng");
    TProgram program;
    program.form.PostWindow().show();  // the windows shown later translate as they show
    program.form.PostWindow().sbFindClick();
    program.form.Commands().FormImport()->show();
    QStringList english;
    for (const QString& text : WindowTexts(program)) {
      const bool hasLetter =
          std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
      // isLetter is true for Chinese characters as well, hence this second test. U+2E80 is where
      // the CJK blocks begin. One such character is enough: "退出(&Q)" passes despite its Latin
      // letter.
      const bool hasChinese =
          std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x2E80; });
      if (hasLetter && !hasChinese && !text.startsWith(QLatin1String("Brindle v")))
        english << text;
    }
    // The windows are hidden before the check because a failing QVERIFY2 leaves the function at
    // once.
    program.form.Commands().FormImport()->hide();
    program.form.PostWindow().FindBox->hide();
    program.form.PostWindow().hide();
    QVERIFY2(english.isEmpty(), qPrintable(english.join(QLatin1Char('\n'))));

    // A question's buttons and a prompt's buttons too.
    brindle::ui::TQtFrontEnd desktop;
    QStringList buttons;
    // AskYesNo and AskText do not return until their dialog closes, so this handler is set up
    // before each call. It notes the button captions and then rejects the dialog, which lets the
    // call return.
    const auto collectButtons = [&buttons](QWidget* modal) {
      for (const QAbstractButton* button : modal->findChildren<QAbstractButton*>())
        buttons << button->text();
      if (auto* box = qobject_cast<QMessageBox*>(modal))
        box->reject();
      else if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    };
    brindle::test::WhenModalOpens(collectButtons);
    desktop.AskYesNo("Sure?", "Confirmation", false);
    brindle::test::WhenModalOpens(collectButtons);
    std::string answer;
    desktop.AskText("Setting", "BBS User name: ", answer, false);
    // The count makes sure both dialogs were seen; with an empty list the loop below would pass
    // without checking anything.
    QCOMPARE(buttons.size(), 4);
    for (const QString& text : buttons) {
      QVERIFY2(std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x2E80; }),
               qPrintable(text));
    }
  }

  void everyWindowTextIsInBothLanguageFiles() {
    TKnowledgeBaseFolder folder;
    // No language is chosen, so the windows keep their designed texts, and those are the keys of
    // the dictionaries. With a language on, the texts collected would be translations and the
    // lookups would miss.
    WriteOneGroup(folder, "");
    TProgram program;
    brindle::TTranslateEngine english, chinese;
    QVERIFY(brindle::LoadLanguageFile(kLanguageDir + "English.lng", english));
    QVERIFY(brindle::LoadLanguageFile(kLanguageDir + "Chinese.lng", chinese));
    brindle::ActivateTranslation(english);
    brindle::ActivateTranslation(chinese);
    QStringList missing;
    for (const QString& text : WindowTexts(program)) {
      const bool isChinese =
          std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x80; });
      const bool hasLetter =
          std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
      // The program's name and version and the texts without a letter stay as they are.
      if (!hasLetter || text.startsWith(QLatin1String("Brindle v")))
        continue;
      // A Chinese text needs an entry in English.lng, and an English text one in Chinese.lng.
      const brindle::TTranslateEngine& engine = isChinese ? english : chinese;
      const std::string key = brindle::ui::TextToBytes(text);
      // An unknown key comes back unchanged, which is how a gap is noticed. An entry that
      // translates to itself would therefore be reported as missing too. The lookup uses code-page
      // bytes, so the text is converted first.
      if (engine.TranslateText(key) == key)
        missing << (isChinese ? "English.lng: " : "Chinese.lng: ") + text;
    }
    // The gaps are gathered first, so a single failure names all of them with their files.
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
  }
};

// Supplies main() with a QApplication, which the widgets need. The .moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TTranslationTest)
#include "translation_test.moc"
