// Code coloured in its language in the post window and the preview pane: the colours are the
// layouts' and leave the text, its undo history and its own colours (search words) alone;
// typing colours again what the change reaches; the group's code language and the post's
// "Colour as" choice, kept in the group folder, decide the language.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>

#include "app/class_form.h"
#include "app/group_menu.h"
#include "app/main_commands.h"
#include "app/preview_pane.h"
#include "app/search_bar.h"
#include "posttext/code_theme.h"
#include "postwindow/code_colouring.h"
#include "postwindow/post_decoration.h"
#include "postwindow/post_editor.h"
#include "postwindow/post_lines.h"
#include "postwindow/post_window.h"
#include "ui/text_bridge.h"
#include "window_test_support.h"

using brindle::TCodeElement;
using brindle::postwindow::TCodeColouring;
using brindle::postwindow::TDecorationSettings;
using brindle::postwindow::TForm2;
using brindle::test::TKnowledgeBaseFolder;
using brindle::test::TProgram;
using brindle::test::WhenModalOpens;

namespace {

// Expected colours come from CodeStyleOf itself, so a change to the theme does not break these
// tests. Only red, green and blue are taken over; anything else a style holds is not compared.
QColor ThemeColour(TCodeElement element) {
  const brindle::TCodeStyle style = brindle::CodeStyleOf(element);
  return {style.Red, style.Green, style.Blue};
}

// The colour a character is drawn in: the last layout format over it, else its own.
QColor ShownColourAt(const QTextDocument& document, int position) {
  // Layout format ranges count from the start of their block, so the document position is made
  // relative to the block before it is compared with them.
  const QTextBlock block = document.findBlock(position);
  const int inBlock = position - block.position();
  QColor colour;
  // The loop runs to the end instead of stopping at the first hit, because a later range is drawn
  // over an earlier one. Ranges that set no foreground are passed over, so they cannot hide a
  // colour set by another range.
  for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
    if (inBlock >= range.start && inBlock < range.start + range.length &&
        range.format.hasProperty(QTextFormat::ForegroundBrush)) {
      colour = range.format.foreground().color();
    }
  }
  if (colour.isValid())
    return colour;
  QTextCursor cursor(block);
  // QTextCursor::charFormat describes the character before the cursor, so the cursor goes one past
  // the character asked for: for position 0 it stands at 1.
  cursor.setPosition(position + 1);
  // An invalid QColor means that neither the layout nor the character sets a foreground. The tests
  // compare with QColor() to say "not coloured".
  return cursor.charFormat().hasProperty(QTextFormat::ForegroundBrush)
             ? cursor.charFormat().foreground().color()
             : QColor();
}

// Looks at the first character only of the first match at or after `from`. The index found in
// EditorTextOf is used as a document position, so both must count characters alike. An absent word
// gives magenta rather than QColor(), or a misspelt word would pass as uncoloured.
QColor ShownColourOf(const QTextDocument& document, const QString& word, int from = 0) {
  const int at = static_cast<int>(brindle::ui::EditorTextOf(document).indexOf(word, from));
  return at < 0 ? QColor(Qt::magenta) : ShownColourAt(document, at);
}

// Expects bare line feeds: "a\n" becomes "a\r\n", but a text that already has "\r\n" would get a
// second carriage return.
std::string CrLf(std::string text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n')
      out += '\r';
    out += c;
  }
  return out;
}

// One group "Notes" in folder Posts with one post, tip_0001 "Code", and the group's section
// lines `groupKeys`.
void WriteGroup(const TKnowledgeBaseFolder& folder, const std::string& body,
                const std::string& groupKeys = "") {
  // The keys are appended right behind the group's own lines and so belong to its section. Each
  // key must bring its own "\r\n".
  folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Notes", "Posts") + groupKeys);
  folder.Write("Posts/Index.txt", "tip_0001 : Code\r\n");
  folder.Write("Posts/tip_0001.txt", CrLf(body));
}

// Opens the post for viewing and runs `check` on the window.
void WithPostWindow(TProgram& program, const std::function<void(TForm2*)>& check) {
  // The handler must be in place before piEditClick, which opens the modal window. It holds
  // `check` by reference, so it has to run before this function returns.
  program.form.List().SelectRow(0);
  WhenModalOpens([&check](QWidget* modal) {
    auto* window = qobject_cast<TForm2*>(modal);
    QVERIFY(window != nullptr);
    check(window);
    // A QCOMPARE that fails inside `check` returns from `check` alone, so this click is still
    // reached and the modal window does not stay open.
    window->sbClose->click();
  });
  program.form.Commands().piEditClick();
}

}  // namespace

// Qt Test runs each private slot as a test. Every slot builds its own editor, or its own folder
// and program, so none relies on what another left behind.
class TCodeColouringTest : public QObject {
  Q_OBJECT

 private slots:
  void codeIsColouredAndTheCharactersOwnColoursShowOverIt() {
    QPlainTextEdit editor;
    editor.setPlainText("Words: int while\n```cpp\nint count = 42; // counter\n```\n");
    TDecorationSettings settings;
    // The search word also occurs inside the code, so one stretch of text is claimed by both the
    // search marking and the code colouring.
    settings.SearchText = "count";
    const brindle::TCodeSetup setup = DecoratePost(*editor.document(), settings);
    QVERIFY(setup.Fenced);
    auto* colouring = new TCodeColouring(*editor.document(), setup);
    // The comparisons below do not run the event loop, so the colouring is brought to its end here
    // first.
    colouring->Finish();
    const QTextDocument& document = *editor.document();
    // The prose holds an "int" too, at position 7. The fence starts at 17, and searching from
    // there finds the "int" of "int count" at 24.
    const int block = static_cast<int>(editor.toPlainText().indexOf("```"));
    QCOMPARE(ShownColourOf(document, "int", block), ThemeColour(TCodeElement::Type));
    QCOMPARE(ShownColourOf(document, "42"), ThemeColour(TCodeElement::Number));
    // The slash is what gets compared. The letters of "counter" contain the search word "count"
    // and may be shown differently.
    QCOMPARE(ShownColourOf(document, "// counter"), ThemeColour(TCodeElement::Comment));
    // The search word keeps its maroon inside the code; the prose is no code.
    QCOMPARE(ShownColourOf(document, "count ="), QColor(128, 0, 0));
    // Without a start position the search finds the "int" of the prose, before the fence.
    QCOMPARE(ShownColourOf(document, "int"), QColor());
    QCOMPARE(ShownColourOf(document, "while"), QColor());
    // Layout formats are not part of the document's content, so colouring must neither mark the
    // post as changed nor give the user an undo step that does nothing visible.
    QVERIFY(!document.isModified());
    QVERIFY(!document.isUndoAvailable());
  }

  void typingColoursAgainWhatTheChangeReaches() {
    QPlainTextEdit editor;
    QString text = "```c\n";
    // With the fence in block 0, v0 is in block 1 and v299 in block 300, so the last line lies far
    // below the edit in block 2.
    for (int n = 0; n < 300; ++n)
      text += QStringLiteral("int v%1 = %1;\n").arg(n);
    editor.setPlainText(text + "```\n");
    auto* colouring = new TCodeColouring(*editor.document(), {true, "", false});
    colouring->Finish();
    const QTextDocument& document = *editor.document();
    QCOMPARE(ShownColourOf(document, "int v299"), ThemeColour(TCodeElement::Type));
    // An open comment reaches every line after it; closing it gives them back their colours.
    QTextCursor cursor(editor.document()->findBlockByNumber(2));
    cursor.insertText("/* ");
    // Typing is coloured again from the event loop, not necessarily within insertText, so the test
    // lets events run until nothing is pending.
    QTRY_VERIFY(!colouring->Pending());
    QCOMPARE(ShownColourOf(document, "int v299"), ThemeColour(TCodeElement::Comment));
    // v0 stands above the edit, so the open comment must not touch it.
    QCOMPARE(ShownColourOf(document, "int v0"), ThemeColour(TCodeElement::Type));
    cursor.insertText("*/");
    QTRY_VERIFY(!colouring->Pending());
    QCOMPARE(ShownColourOf(document, "int v299"), ThemeColour(TCodeElement::Type));
    // Taking the fence away leaves a post without code.
    QTextCursor fence(editor.document()->findBlockByNumber(0));
    // In the first block this selects the text without a line break, so an empty line stays in its
    // place and the following lines keep their block numbers.
    fence.select(QTextCursor::BlockUnderCursor);
    fence.insertText("");
    fence.movePosition(QTextCursor::End);
    fence.select(QTextCursor::BlockUnderCursor);
    fence.insertText("");
    QTRY_VERIFY(!colouring->Pending());
    QCOMPARE(ShownColourOf(document, "int v299"), QColor());
    // The colouring entered nothing into the undo history: undo takes back the typing.
    while (editor.document()->isUndoAvailable())
      editor.undo();
    // Were a colour change among the undo steps, it would have shown up as extra steps; after all
    // of them the text must be exactly the one first set.
    QCOMPARE(editor.toPlainText(), text + "```\n");
  }

  void theGroupsLanguageColoursItsPostsAndThePreview() {
    TKnowledgeBaseFolder folder;
    // The body has no fence, so the group's CodeLanguage key is what makes it code.
    WriteGroup(folder, "int main() { return 0; }\n", "CodeLanguage=cpp\r\n");
    TProgram program;
    WithPostWindow(program, [](TForm2* window) {
      QCOMPARE(ShownColourOf(*window->RichEdit1->document(), "return"),
               ThemeColour(TCodeElement::Keyword));
    });
    // trigger() toggles the entry, so it is used only while the pane is off; otherwise it would
    // hide the pane.
    if (!program.form.Menus().mnPreviewPane()->isChecked())
      program.form.Menus().mnPreviewPane()->trigger();
    program.form.List().SelectRow(0);
    program.form.Preview()->ShowSelectedPost();
    // The preview may get its colours after ShowSelectedPost has returned, so the comparison is
    // repeated while events run.
    QTRY_COMPARE(ShownColourOf(*program.form.Preview()->document(), "return"),
                 ThemeColour(TCodeElement::Keyword));
  }

  void thePostsChoiceIsKeptAndRestoredAndChangesNoByte() {
    TKnowledgeBaseFolder folder;
    const std::string body = "def f():\n    return 'x' if a else b\n";
    // No group keys are given, so the group names no language and the post starts without one.
    WriteGroup(folder, body);
    TProgram program;
    WithPostWindow(program, [](TForm2* window) {
      // Not known as code: the Delphi keywords are coloured.
      QCOMPARE(ShownColourOf(*window->RichEdit1->document(), "return"), QColor());
      // `else` is coloured both before and after the choice: in this blue as a Delphi keyword, and
      // in the theme's keyword colour once Python is chosen.
      QCOMPARE(ShownColourOf(*window->RichEdit1->document(), "else"), QColor(0, 0, 255));
      // The menu is never popped up here, so the signal it would send is emitted by hand before
      // its entries are read.
      emit window->mnColourAs->aboutToShow();
      QAction* python = nullptr;
      for (QAction* action : window->mnColourAs->actions()) {
        if (action->text() == "Python")
          python = action;
      }
      QVERIFY(python != nullptr);
      python->trigger();
      // Compared without waiting: the post must be coloured by the time trigger() returns.
      QCOMPARE(ShownColourOf(*window->RichEdit1->document(), "return"),
               ThemeColour(TCodeElement::Keyword));
      QCOMPARE(ShownColourOf(*window->RichEdit1->document(), "'x'"),
               ThemeColour(TCodeElement::String));
      QCOMPARE(ShownColourOf(*window->RichEdit1->document(), "else"),
               ThemeColour(TCodeElement::Keyword));
      // The choice is kept beside the posts, not in the post, so it must not count as an edit that
      // needs saving.
      QVERIFY(!window->sbSave->isEnabled());
    });
    // Nothing was saved in the window, yet the choice is on disk once it has closed.
    QVERIFY(folder.Read("Posts/CodeLanguages.ini").find("tip_0001=Python") != std::string::npos);
    WithPostWindow(program, [](TForm2* window) {
      QCOMPARE(ShownColourOf(*window->RichEdit1->document(), "'x'"),
               ThemeColour(TCodeElement::String));
      // The document, coloured by the restored choice, must still give exactly the bytes written
      // at the start, the four leading spaces included.
      QCOMPARE(
          brindle::postwindow::PostBytesOf(*window->RichEdit1->document(), brindle::TLineEnd::CrLf),
          CrLf("def f():\n    return 'x' if a else b\n"));
      emit window->mnColourAs->aboutToShow();
      // Picked by position, so a change to the order of the menu's first entries also changes what
      // is chosen here.
      window->mnColourAs->actions().at(1)->trigger();  // None
      QCOMPARE(ShownColourOf(*window->RichEdit1->document(), "return"), QColor());
    });
    QCOMPARE(folder.Read("Posts/tip_0001.txt"), CrLf(body));
    // None is written as a value of its own, so the post keeps an entry that says it is not code.
    QVERIFY(folder.Read("Posts/CodeLanguages.ini").find("tip_0001=none") != std::string::npos);
  }

  void aNewPostsChoiceIsKeptAtItsFirstSave() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder, "x\n");
    TProgram program;
    WhenModalOpens([](QWidget* modal) {
      auto* window = qobject_cast<TForm2*>(modal);
      QVERIFY(window != nullptr);
      // The language is chosen before the post has a title, a text or a file, so the window has to
      // hold the choice until the save.
      emit window->mnColourAs->aboutToShow();
      for (QAction* action : window->mnColourAs->actions()) {
        if (action->text() == "SQL")
          action->trigger();
      }
      window->edTopic->setText("Query");
      QTest::keyClicks(window->RichEdit1, "select 1");
      // Typed characters are compared at once, so they must be coloured when keyClicks returns.
      QCOMPARE(ShownColourOf(*window->RichEdit1->document(), "select"),
               ThemeColour(TCodeElement::Keyword));
      // The save gives the post its file name, which is the key the choice is stored under.
      window->sbSave->click();
      window->sbClose->click();
    });
    program.form.Commands().sbNewClick();
    const std::string kept = folder.Read("Posts/CodeLanguages.ini");
    // The new post's name is not assumed, so only the value is looked for. The line end makes sure
    // that it is "SQL" and nothing longer.
    QVERIFY2(kept.find("=SQL\r\n") != std::string::npos, kept.c_str());
    // The post that was there before must not receive the choice made for the new one.
    QVERIFY(kept.find("tip_0001=") == std::string::npos);
  }

  // A hit of a search of every group takes its own group's language and its own choice, in the
  // post window as in the preview pane, and a choice made there is kept in its group's folder.
  void aHitOfAnotherGroupIsColouredByThatGroupsChoices() {
    TKnowledgeBaseFolder folder;
    // The language key follows the second group's lines and therefore belongs to C++ alone; Notes
    // has no language.
    folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Notes", "Posts") +
                                    TKnowledgeBaseFolder::Group("C++", "Cpp") +
                                    "CodeLanguage=cpp\r\n");
    folder.Write("Posts/Index.txt", "tip_0001 : Notes\r\n");
    folder.Write("Posts/tip_0001.txt", "text\r\n");
    folder.Write("Cpp/Index.txt", "tip_0002 : Script code\r\ntip_0001 : Main code\r\n");
    // Both groups have a tip_0001, so a choice looked up or stored in the wrong folder would land
    // on a real post there.
    folder.Write("Cpp/tip_0001.txt", CrLf("int main() { return 0; }\n"));
    folder.Write("Cpp/tip_0002.txt", CrLf("def f():\n    pass\n"));
    folder.Write("Cpp/CodeLanguages.ini", "[Colour as]\r\ntip_0002=Python\r\n");
    TProgram program;
    // The search made at the start has to be over first, or it could replace the hits found below.
    QTRY_VERIFY(!program.form.SearchBar().Timer1()->isActive());
    program.form.SearchBar().cbEveryGroup()->setChecked(true);
    program.form.SearchBar().Edit1()->setText("code");
    program.form.SearchBar().sbGoSearchClick();
    if (!program.form.Menus().mnPreviewPane()->isChecked())
      program.form.Menus().mnPreviewPane()->trigger();

    struct TCase {
      QString Title;
      QString Word;  // a word its language colours and the other does not
      TCodeElement Element;
    };
    // The second post lies in the cpp group but has its own entry, so a coloured `def` shows that
    // the post's choice goes before the group's language.
    const TCase cases[] = {
        {"Main code", "int", TCodeElement::Type},       // the group's cpp
        {"Script code", "def", TCodeElement::Keyword},  // the post's own Python
    };
    for (const TCase& hit : cases) {
      // Rows are found by title, so the order of the hits does not matter; indexOf gives -1 for a
      // missing one.
      const int row = static_cast<int>(program.Titles().indexOf(hit.Title));
      QVERIFY2(row >= 0, qPrintable(hit.Title));
      program.form.List().SelectRow(row);
      // If no window opened, the checks in the handler would never run and the test would pass
      // unnoticed; the flag is verified after the click.
      bool opened = false;
      WhenModalOpens([&](QWidget* modal) {
        auto* window = qobject_cast<TForm2*>(modal);
        QVERIFY(window != nullptr);
        opened = true;
        QCOMPARE(ShownColourOf(*window->RichEdit1->document(), hit.Word), ThemeColour(hit.Element));
        window->sbClose->click();
      });
      program.form.Commands().piEditClick();
      QVERIFY(opened);
      program.form.Preview()->ShowSelectedPost();
      QTRY_COMPARE(ShownColourOf(*program.form.Preview()->document(), hit.Word),
                   ThemeColour(hit.Element));
    }

    program.form.List().SelectRow(static_cast<int>(program.Titles().indexOf("Main code")));
    WhenModalOpens([](QWidget* modal) {
      auto* window = qobject_cast<TForm2*>(modal);
      QVERIFY(window != nullptr);
      emit window->mnColourAs->aboutToShow();
      window->mnColourAs->actions().at(1)->trigger();  // None
      // The group's cpp still applies, so losing the colour shows that None overrules it.
      QCOMPARE(ShownColourOf(*window->RichEdit1->document(), "int"), QColor());
      window->sbClose->click();
    });
    program.form.Commands().piEditClick();
    QVERIFY(folder.Read("Cpp/CodeLanguages.ini").find("tip_0001=none") != std::string::npos);
    // Notes is still the current group, and no choice may be filed in its folder.
    QVERIFY(!folder.Exists("Posts/CodeLanguages.ini"));
  }

  void aGroupsLanguageIsSetFromTheGroupMenuAndTheNewGroupDialog() {
    TKnowledgeBaseFolder folder;
    WriteGroup(folder, "int main() { return 0; }\n");
    TProgram program;
    // The menu is made without a parent, so the unique_ptr is what deletes it.
    std::unique_ptr<QMenu> languages(program.form.GroupMenu().CodeLanguageMenu(1, nullptr));
    for (QAction* action : languages->actions()) {
      if (action->text() == "C++")
        action->trigger();
    }
    QCOMPARE(program.kb.Catalogue.Group(1).CodeLanguage, std::string("C++"));
    // The menu stores the name it shows, "C++", whereas other tests write "cpp"; both must colour
    // the post.
    QVERIFY(folder.Read("Brindle.ini").find("CodeLanguage=C++\r\n") != std::string::npos);
    WithPostWindow(program, [](TForm2* window) {
      QCOMPARE(ShownColourOf(*window->RichEdit1->document(), "return"),
               ThemeColour(TCodeElement::Keyword));
    });

    WhenModalOpens([](QWidget* dialog) {
      auto* form = qobject_cast<brindle::app::TClassForm*>(dialog);
      QVERIFY(form != nullptr);
      form->edName->setText("Scripts");
      form->edFolder->setText("Posts/Scripts");
      // findText gives -1 for an unknown name, which clears the selection, so the last comparison
      // would fail.
      form->cbCodeLanguage->setCurrentIndex(form->cbCodeLanguage->findText("Shell"));
      form->findChild<QPushButton*>("OKBtn")->click();
    });
    program.form.Commands().mnNewCategoryClick();
    // Groups are numbered from 1, so the one just added to Notes is group 2.
    QCOMPARE(program.kb.Catalogue.Group(2).CodeLanguage, std::string("Shell"));
  }
};

// Supplies a main with a QApplication, which the widgets need. The .moc is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TCodeColouringTest)
#include "code_colouring_test.moc"
