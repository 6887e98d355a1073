// Without the colouring module (this program is built where no lib/brindle/modules/ lies beside
// it), code is shown uncoloured and the user hears why once: the first window that shows a
// post says which module could not be loaded and dlerror's reason; later posts say nothing.
#include <QLabel>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>

#include "app/main_commands.h"
#include "app/main_menus.h"
#include "app/preview_pane.h"
#include "postwindow/post_editor.h"
#include "postwindow/post_window.h"
#include "window_test_support.h"

using brindle::postwindow::TForm2;
using brindle::test::TKnowledgeBaseFolder;
using brindle::test::TProgram;
using brindle::test::WhenModalOpens;

namespace {

// The post window's status text while it shows the post of row `row`.
QString PostWindowStatus(TProgram& program, int row) {
  program.form.List().SelectRow(row);
  QString status;
  WhenModalOpens([&status](QWidget* modal) {
    auto* window = qobject_cast<TForm2*>(modal);
    QVERIFY(window != nullptr);
    status = window->StatusBar1->text();
    // The code is there, only without colours.
    const QTextBlock first = window->RichEdit1->document()->firstBlock();
    QCOMPARE(first.text(), QString("int main() { return 0; }"));
    QVERIFY(first.layout()->formats().isEmpty());
    window->sbClose->click();
  });
  program.form.Commands().piEditClick();
  return status;
}

}  // namespace

class TCodeLibraryMissingTest : public QObject {
  Q_OBJECT

 private slots:
  void theMissingModuleIsNamedOnceWithTheReason() {
    TKnowledgeBaseFolder folder;
    folder.Write("Brindle.ini",
                 TKnowledgeBaseFolder::Group("Notes", "Posts") + "CodeLanguage=cpp\r\n");
    folder.Write("Posts/Index.txt", "tip_0002 : Second\r\ntip_0001 : First\r\n");
    folder.Write("Posts/tip_0001.txt", "int main() { return 0; }\r\n");
    folder.Write("Posts/tip_0002.txt", "int main() { return 0; }\r\n");
    TProgram program;

    const QString told = PostWindowStatus(program, 0);
    QVERIFY2(told.contains("Code is shown without colours: Cannot load "), qPrintable(told));
    QVERIFY2(told.contains("lib/brindle/modules/libbrindle-colouring.so: "), qPrintable(told));
    QVERIFY2(told.contains("No such file or directory"), qPrintable(told));

    QCOMPARE(PostWindowStatus(program, 1).trimmed(), QString());
    if (!program.form.Menus().mnPreviewPane()->isChecked())
      program.form.Menus().mnPreviewPane()->trigger();
    program.form.List().SelectRow(0);
    program.form.Preview()->ShowSelectedPost();
    QCOMPARE(program.form.Preview()->document()->firstBlock().text(),
             QString("int main() { return 0; }"));
    QVERIFY(program.frontEnd.EventsStartingWith("status: Code is shown").empty());
  }
};

QTEST_MAIN(TCodeLibraryMissingTest)
#include "code_library_missing_test.moc"
