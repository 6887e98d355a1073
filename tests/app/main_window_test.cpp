// The main window over a knowledge base folder: start-up, the group menu, the enabled
// commands of each kind of group, the read-only refusals, deleting a group.
#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSysInfo>
#include <QTableView>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>

#include "app/class_form.h"
#include "app/guide_window.h"
#include "app/import_window.h"
#include "app/preview_pane.h"
#include "postwindow/post_window.h"
#include "window_test_support.h"

using brindle::test::TKnowledgeBaseFolder;
using brindle::test::TProgram;

namespace {

// Three groups; the second is the one saved as current.
void WriteThreeGroups(const TKnowledgeBaseFolder& folder) {
  // Groups are numbered from 1 in the order of their sections here, so "Three" is group 3; the
  // tests pass these numbers to GroupItem and find them again as ClassNo.
  folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("One", "Posts\\One") +
                                  TKnowledgeBaseFolder::Group("Two", "Posts\\Two") +
                                  TKnowledgeBaseFolder::Group("Three", "Posts\\Three"));
  // Start-up opens the group named by ClassNo. A number other than 1 shows that the setting was
  // read and that the program did not just open the first group.
  folder.Write("Setting.ini", "[config]\r\nClassNo=2\r\n");
  folder.Write("Posts/One/Index.txt", "tip_0001 : First of one\r\n");
  // The lines are deliberately not in the order the list shows. Rows go by post name, greatest
  // first, so this file's A, B, C appears as B (tip_0010), A (tip_0009), C (C_000004), since "t"
  // sorts after "C".
  folder.Write("Posts/Two/Index.txt", "tip_0009 : A\r\ntip_0010 : B\r\nC_000004 : C\r\n");
  folder.Write("Posts/Three/Index.txt", "C_000001 : Only\r\nC_000002 : Other\r\n");
}

// Finds a group's menu entry by the number stored in the action's data, not by its place in the
// menu. The result is null when no entry carries that number, as for a separator, so a caller that
// triggers it directly relies on the group being there.
QAction* GroupItem(const TProgram& program, int number) {
  for (QAction* item : program.form.GroupMenu().PopupGroup()->actions()) {
    if (item->data().toInt() == number)
      return item;
  }
  return nullptr;
}

// The pixels of `image` that stand out from its top-left pixel (the background).
int InkedPixels(const QImage& image) {
  // The top-left pixel must be plain background and the image must not be empty; text touching
  // that corner would turn the count upside down.
  const QRgb background = image.pixel(0, 0);
  int inked = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      // The differences of the three channels are added up and must exceed 96, which leaves out
      // the faint edges of smoothed letters. On white, a grey of 230 differs by 3 * 25 = 75 and is
      // not counted; a grey of 160 differs by 3 * 95 = 285 and is.
      if (std::abs(qRed(pixel) - qRed(background)) + std::abs(qGreen(pixel) - qGreen(background)) +
              std::abs(qBlue(pixel) - qBlue(background)) >
          96) {
        ++inked;
      }
    }
  }
  return inked;
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name without the ending. Each test writes its own folder before it constructs
// TProgram, because start-up reads the groups and settings from it. A failed QVERIFY or QCOMPARE
// returns from the function it stands in, so inside a lambda it leaves only the lambda.
class TMainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void startupSelectsTheSavedGroupAndShowsItsRows() {
    TKnowledgeBaseFolder folder;
    WriteThreeGroups(folder);
    TProgram program;

    QCOMPARE(program.Titles(), QStringList({"B", "A", "C"}));
    // The number column counts down: the top row bears the number of posts, the last row 1.
    QCOMPARE(program.Column(0), QStringList({"3", "2", "1"}));
    QCOMPARE(program.Column(2), QStringList({"tip_0010", "tip_0009", "C_000004"}));
    QVERIFY(program.form.windowTitle().endsWith("Group: [Two] "));
    QCOMPARE(program.form.Status()->text(), QString("  Current Group: { Two }, Topics: 3 "));
    QAction* checked = GroupItem(program, 2);
    // The null check comes first, so a missing entry fails the test here and does not crash it.
    QVERIFY(checked != nullptr && checked->isChecked() && checked->font().bold());
    QVERIFY(!GroupItem(program, 1)->isChecked());
  }

  // Start-up leaves a search pending on Timer1. It runs with an empty search box, so it must end
  // with all rows listed.
  void theStartupSearchShowsTheWholeList() {
    TKnowledgeBaseFolder folder;
    WriteThreeGroups(folder);
    TProgram program;
    QVERIFY(program.form.SearchBar().Timer1()->isActive());
    // The timer fires only from the event loop. QTRY_COMPARE runs that loop until the status
    // changes from the group line to the search's total, or a time limit passes.
    QTRY_COMPARE(program.form.Status()->text(), QString("  Total 3 topics."));
    QCOMPARE(program.Titles().size(), 3);
  }

  // Another group's list opens at its top, the keyboard's row on the newest post; reopening
  // the same group keeps the place.
  void aGroupChangeOpensTheListAtItsTop() {
    TKnowledgeBaseFolder folder;
    std::string one;
    std::string two;
    // Both groups get the same 200 post names with different titles, so a place in the list
    // carried over by post name would show up in the second group. Each list is longer than the
    // view, which the scroll bar needs.
    for (int n = 200; n >= 1; --n) {
      char name[16];
      std::snprintf(name, sizeof name, "C_%06d", n);
      one += std::string(name) + " : One " + std::to_string(n) + "\r\n";
      two += std::string(name) + " : Two " + std::to_string(n) + "\r\n";
    }
    folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("One", "Posts\\One") +
                                    TKnowledgeBaseFolder::Group("Two", "Posts\\Two"));
    folder.Write("Posts/One/Index.txt", one);
    folder.Write("Posts/Two/Index.txt", two);
    TProgram program;
    QTableView* view = program.form.List().TopicView();
    program.form.List().SelectRow(150);
    // The selected row and the view's current index, from which the arrow keys move on, are set
    // separately. Row 150 is post 50, as row 0 is post 200.
    view->setCurrentIndex(view->model()->index(150, 1));
    view->scrollTo(view->model()->index(150, 1));
    // The list must really be scrolled away from the top, or the comparison with 0 after the group
    // change would prove nothing.
    QVERIFY(view->verticalScrollBar()->value() > 0);
    const int place = view->verticalScrollBar()->value();

    GroupItem(program, 1)->trigger();  // the same group
    QCOMPARE(view->verticalScrollBar()->value(), place);

    GroupItem(program, 2)->trigger();
    QCOMPARE(program.Titles().first(), QString("Two 200"));
    QCOMPARE(view->verticalScrollBar()->value(), 0);
    QCOMPARE(view->currentIndex().row(), 0);
  }

  // Options › "Use this group for shared posts": the current group receives the shared posts
  // and becomes read-only.
  void theSharingGroupIsChosenInTheOptionsMenu() {
    TKnowledgeBaseFolder folder;
    WriteThreeGroups(folder);
    TProgram program;
    QVERIFY(program.form.Menus().mnSharingGroup()->isEnabled());
    QVERIFY(!program.form.Menus().mnShareDownload()->isEnabled());
    // Answers for yes/no questions are queued before the command runs, because the command asks
    // while trigger() is still at work. A question that finds no answer queued is taken as No.
    program.frontEnd.yesNo = {true};
    program.form.Menus().mnSharingGroup()->trigger();
    QVERIFY(program.kb.Catalogue.IsShareGroup());
    QCOMPARE(program.kb.Catalogue.GroupName(), std::string("Two"));
    // The two entries change places: a group that already shares cannot be chosen again, and
    // downloading becomes possible only now that a sharing group is current.
    QVERIFY(!program.form.Menus().mnSharingGroup()->isEnabled());
    QVERIFY(program.form.Menus().mnShareDownload()->isEnabled());
    // The category has to be in the file at once, while the program still runs, not only after it
    // closes.
    QVERIFY(folder.Read("Brindle.ini").find("Category=Share\r\n") != std::string::npos);
  }

  void theGroupMenuSwitchesGroups() {
    TKnowledgeBaseFolder folder;
    WriteThreeGroups(folder);
    TProgram program;

    GroupItem(program, 3)->trigger();

    QCOMPARE(program.Titles(), QStringList({"Other", "Only"}));
    QCOMPARE(program.form.windowTitle(), QString("Brindle v2.33,       Group: [Three] "));
    QCOMPARE(program.form.Status()->text(), QString("  Current Group: { Three }, Topics: 2 "));
    QVERIFY(GroupItem(program, 3)->isChecked());
    QVERIFY(GroupItem(program, 3)->font().bold());
    // The old entry is checked as well as the new one: the mark and the bold font must move, not
    // be added to a second entry.
    QVERIFY(!GroupItem(program, 2)->isChecked());
    QVERIFY(!GroupItem(program, 2)->font().bold());
  }

  // A separator still takes its number. No entry answers to 2, which also shows that "Three" did
  // not move up to fill the gap.
  void aGroupNamedHyphenIsASeparator() {
    TKnowledgeBaseFolder folder;
    folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("One", "Posts\\One") +
                                    TKnowledgeBaseFolder::Group("-", "Posts\\Line") +
                                    TKnowledgeBaseFolder::Group("Three", "Posts\\Three"));
    TProgram program;
    const QList<QAction*> items = program.form.GroupMenu().PopupGroup()->actions();
    QCOMPARE(items.size(), 3);
    QVERIFY(items[1]->isSeparator());
    QVERIFY(GroupItem(program, 2) == nullptr);
  }

  // Each row gives a group's Category and Packed values and the commands that should follow. The
  // categories are written "sys" and "SHARE" to show that letter case does not matter. Packed
  // counts only as "on": the last row's "yes" leaves the group writable, and its unknown category
  // restricts nothing. A parked group is the mixed case, closed to changes of its posts but still
  // open to the group commands.
  void commandsFollowTheKindOfGroup_data() {
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("packed");
    QTest::addColumn<bool>("writable");  // Add+, Paste, Delete this post
    QTest::addColumn<bool>("ordinary");  // Import, Park, Check Duplicates, Delete this group
    QTest::newRow("ordinary") << ""
                              << "" << true << true;
    QTest::newRow("sys") << "sys"
                         << "" << false << false;
    QTest::newRow("share") << "SHARE"
                           << "" << false << false;
    QTest::newRow("parked") << ""
                            << "on" << false << true;
    QTest::newRow("other category, packed 'yes'") << "Web"
                                                  << "yes" << true << true;
  }

  void commandsFollowTheKindOfGroup() {
    QFETCH(QString, category);
    QFETCH(QString, packed);
    QFETCH(bool, writable);
    QFETCH(bool, ordinary);
    TKnowledgeBaseFolder folder;
    folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("G", "Posts\\G", category.toStdString(),
                                                            packed.toStdString()));
    TProgram program;
    const brindle::app::TForm1& form = program.form;
    QCOMPARE(form.ToolBand()->sbNew()->isEnabled(), writable);
    QCOMPARE(form.ToolBand()->sbPaste()->isEnabled(), writable);
    QCOMPARE(form.List().piDelete()->isEnabled(), writable);
    QCOMPARE(form.List().piUploadOne()->isEnabled(), writable);
    // Downloading shared posts follows the category alone, so it is the one command here that is
    // enabled in the share row and disabled in the others.
    QCOMPARE(form.Menus().mnShareDownload()->isEnabled(),
             category.compare("share", Qt::CaseInsensitive) == 0);
    for (QAction* entry :
         {form.Menus().mnImport(), form.Menus().mnMakePack(), form.Menus().mnCheckDup(),
          form.Menus().mnDelCategory(), form.Menus().mnUploadAll()}) {
      QCOMPARE(entry->isEnabled(), ordinary);
    }
    // Making a group does not touch the current one, so this stays enabled for each kind of group.
    QVERIFY(form.Menus().mnNewCategory()->isEnabled());
    QVERIFY(!form.List().piOpenPage()->isVisible());
  }

  void aReadOnlyGroupRefusesAddAndPaste_data() {
    QTest::addColumn<QString>("category");
    QTest::newRow("sys") << "Sys";
    QTest::newRow("share") << "Share";
  }

  void aReadOnlyGroupRefusesAddAndPaste() {
    QFETCH(QString, category);
    TKnowledgeBaseFolder folder;
    folder.Write("Brindle.ini",
                 TKnowledgeBaseFolder::Group("G", "Posts\\G", category.toStdString()));
    TProgram program;
    // With text on the clipboard, Paste has something to add, so the refusal can come only from
    // the kind of group.
    program.frontEnd.clipboard = "clipboard text";
    // The commands are called directly, since their buttons are disabled in such a group and a
    // click would do nothing. The handlers must refuse by themselves, as a key may reach them too.
    for (auto command :
         {&brindle::app::TMainCommands::sbNewClick, &brindle::app::TMainCommands::sbPasteClick}) {
      // Without clearing the status, the second command would pass on the text the first one left
      // there.
      program.form.SetStatus({});
      (program.form.Commands().*command)();
      QCOMPARE(program.form.Status()->text(), QString("  Shared/Parked group cannot be modified."));
      QVERIFY(QApplication::activeModalWidget() == nullptr);
    }
    QVERIFY(!folder.Exists("Posts/G/C_000001.txt"));
  }

  // With no Brindle.ini there is no current group. A new post is then refused with the same words
  // as in a read-only group, and commands that need a selected row return quietly.
  void anEmptyCatalogueSelectsNothingAndRefusesPosts() {
    TKnowledgeBaseFolder folder;
    TProgram program;
    QCOMPARE(program.form.List().TopicView()->model()->rowCount(), 0);
    QVERIFY(program.form.GroupMenu().PopupGroup()->actions().isEmpty());
    program.form.Commands().sbNewClick();
    QCOMPARE(program.form.Status()->text(), QString("  Shared/Parked group cannot be modified."));
    program.form.Commands().sbViewFileClick();  // no row: nothing happens
    program.form.Commands().piDeleteClick();
    QVERIFY(program.form.Menus().mnNewCategory()->isEnabled());
  }

  void parkingMakesTheGroupReadOnly() {
    TKnowledgeBaseFolder folder;
    folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Big", "Posts"));
    std::string index;
    for (int i = 100; i >= 1; --i) {
      // The number is padded to six digits so that names sort as their numbers do: 7 gives
      // C_000007, 42 gives C_000042 and 100 gives C_000100.
      const std::string name = "C_" +
                               std::string(i < 10    ? "00000"
                                           : i < 100 ? "0000"
                                                     : "000") +
                               std::to_string(i);
      index += name + " : Post " + std::to_string(i) + "\r\n";
      folder.Write("Posts/" + name + ".txt", "body " + std::to_string(i) + "\r\n");
    }
    folder.Write("Posts/Index.txt", index);
    TProgram program;
    QVERIFY(program.form.ToolBand()->sbNew()->isEnabled());
    program.frontEnd.yesNo = {true};
    // trigger() returns only when parking has ended and Stop is disabled again, so the button has
    // to be looked at from inside, each time the work lets pending events run. The flag stays true
    // once Stop was seen enabled.
    bool stopOffered = false;
    program.frontEnd.onPendingEvents = [&program, &stopOffered] {
      stopOffered = stopOffered || program.form.ToolBand()->sbStopSearch()->isEnabled();
    };
    program.form.Menus().mnMakePack()->trigger();

    QVERIFY(stopOffered);
    QVERIFY(!program.form.ToolBand()->sbStopSearch()->isEnabled());
    QVERIFY(program.kb.Catalogue.IsParkedGroup());
    QVERIFY(!program.form.ToolBand()->sbNew()->isEnabled());
    QVERIFY(!program.form.List().piDelete()->isEnabled());
    // Parking changes how the posts are kept, not the list: all 100 rows remain.
    QCOMPARE(program.Titles().size(), 100);
    // Import is called directly and must refuse with its own message, although the group's other
    // import conditions are met.
    program.form.Commands().mnImportClick();
    QVERIFY(program.frontEnd.HasEvent("info: Can not import post to parked group!"));
  }

  // A Chinese title is drawn bold like any other: the CJK font's family has no bold face
  // (WenQuanYi), so the bold comes from the font engine, and it must reach the list.
  void chineseTitlesAreDrawnBold() {
    TKnowledgeBaseFolder folder;
    const QString title = QString::fromUtf8("\u5982\u4f55\u5b89\u5168\u5730\u91ca\u653e");
    folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("One", "Posts"));
    folder.Write("Posts/Index.txt",
                 "tip_0002 : " + brindle::ui::TextToBytes(title) + "\r\ntip_0001 : Selected\r\n");
    TProgram program;
    QTableView* view = program.form.List().TopicView();
    // Selecting the other row keeps row 0 in its ordinary colours, so that the grabbed cell has a
    // plain background for InkedPixels to compare with.
    program.form.List().SelectRow(1);
    const QModelIndex cell = view->model()->index(0, 1);
    QCOMPARE(cell.data().toString(), title);
    const QRect rect = view->visualRect(cell);
    const QImage shown = view->viewport()->grab(rect).toImage();

    // The same title drawn in the same font at the normal weight.
    QImage normal(shown.size(), QImage::Format_RGB32);
    // Both images need the same background, because InkedPixels measures each pixel against it.
    normal.fill(shown.pixel(0, 0));
    {
      // The painter lives in its own block so that it has finished with the image before the
      // pixels are counted.
      QPainter painter(&normal);
      QFont font = qvariant_cast<QFont>(cell.data(Qt::FontRole));
      font.setBold(false);
      painter.setFont(font);
      painter.setPen(qvariant_cast<QColor>(cell.data(Qt::ForegroundRole)));
      painter.drawText(normal.rect().adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, title);
    }
    const int shownInk = InkedPixels(shown);
    const int normalInk = InkedPixels(normal);
    // If the title could not be drawn at all, the count would be 0 and any ink in the list would
    // pass the next check.
    QVERIFY(normalInk > 0);
    // Bold must show more than 1.2 times the ink, kept in whole numbers: for 500 normal pixels,
    // the list needs at least 601. The margin keeps small differences in smoothing from passing as
    // bold.
    QVERIFY2(shownInk * 10 > normalInk * 12,
             qPrintable(QString("bold %1, normal %2").arg(shownInk).arg(normalInk)));
  }

  void clickingARowShowsItsPostName() {
    TKnowledgeBaseFolder folder;
    WriteThreeGroups(folder);
    TProgram program;
    program.form.List().SelectRow(1);
    // Row 1 is tip_0009, because tip_0010 stands above it; the status line names the post, not its
    // title.
    QCOMPARE(program.form.Status()->text(), QString("  tip_0009"));
  }

  void closingWritesTheSettingsAndDeletesTempEdit() {
    TKnowledgeBaseFolder folder;
    WriteThreeGroups(folder);
    // The values test how settings are read: " off " with blanks and in small letters switches
    // Auto Locate off, while "no" is not taken as off and leaves the keywords on. The [mine]
    // section is foreign to the program and must survive the rewrite.
    folder.Write("Setting.ini",
                 "[mine]\r\nkept=1\r\n[config]\r\nClassNo=2\r\nAutoSearch= off \r\n"
                 "DelphiSyntax=no\r\n");
    folder.Write("TempEdit.txt", "left from an earlier run");
    {
      TProgram program;
      QVERIFY(!program.form.Menus().mnAutoSearch()->isChecked());
      QVERIFY(program.form.Menus().mnDelphiSyntax()->isChecked());
      // Each option is turned to the opposite of what was read, so the saved file can hold On and
      // Off only if the changes were written, not the old values.
      program.form.Menus().mnAutoSearch()->trigger();
      program.form.Menus().mnDelphiSyntax()->trigger();
      QVERIFY(!program.form.HighlightDelphiKeywords());
      program.form.GroupMenu().GroupItemClick(3);
      // FormDestroy does the closing work, writing the settings and deleting TempEdit.txt, so it
      // is called before the files are looked at.
      program.form.FormDestroy();
    }
    QVERIFY(!folder.Exists("TempEdit.txt"));
    const std::string settings = folder.Read("Setting.ini");
    // Mode=On was not in the file that was read; saving writes that setting too.
    for (const char* line : {"[mine]\r\nkept=1\r\n", "ClassNo=3\r\n", "AutoSearch=On\r\n",
                             "DelphiSyntax=Off\r\n", "Mode=On\r\n"}) {
      QVERIFY2(settings.find(line) != std::string::npos, line);
    }
  }

  void helpMenuShowsAboutAndOpensTheHomePage() {
    TKnowledgeBaseFolder folder;
    TProgram program;
    program.form.Menus().mnAbout()->trigger();
    // It names the system the program runs on, not one it was never made for.
    const auto infos = program.frontEnd.EventsStartingWith(
        "info: Brindle v2.33\n\n    For " + QSysInfo::prettyProductName().toStdString() + ", Qt ");
    // QCOMPARE needs both sides to be of one type, hence size_t(1). The front end records messages
    // and opened addresses as events, so no real message box or browser appears.
    QCOMPARE(infos.size(), size_t(1));
    QVERIFY(infos[0].find("Win2000") == std::string::npos);
    QVERIFY(infos[0].find("Last updated: 2012.4.20\n") != std::string::npos);
    program.form.Menus().mnHomePage()->trigger();
    QCOMPARE(program.frontEnd.EventsStartingWith("open: https://").size(), size_t(1));
  }

  // Help › User's Guide shows the guide inside the program, with its pictures, in the user's
  // language; nothing is handed to another program.
  void theUsersGuideOpensInsideTheProgram_data() {
    // An empty language name keeps the built-in English; the other row names a language file. The
    // heading is a text found only if the right edition of the guide was loaded.
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("heading");
    QTest::newRow("English") << ""
                             << "Brindle";
    QTest::newRow("Chinese") << "Chinese.lng" << QString::fromUtf8("用户指南");
  }
  void theUsersGuideOpensInsideTheProgram() {
    QFETCH(QString, language);
    QFETCH(QString, heading);
    if (!language.isEmpty() &&
        !QFile::exists(QStringLiteral(BRINDLE_SOURCE_DIR "/docs/USER-GUIDE.zh.md")))
      QSKIP("no Chinese edition of the guide in this tree");
    TKnowledgeBaseFolder folder;
    // The variable is set before the program starts and removed once the guide is open, so that
    // later tests do not see it. No check stands between the two calls, since a failing one would
    // return and leave the variable set.
    qputenv("BRINDLE_LANG_DIR", BRINDLE_SOURCE_DIR "/lang");
    folder.Write("Setting.ini", "[config]\r\nLanguage=" + language.toStdString() + "\r\n");
    TProgram program;
    program.form.Menus().mnUserGuide()->trigger();
    qunsetenv("BRINDLE_LANG_DIR");
    brindle::app::TGuideWindow* guide = program.form.Commands().GuideWindow();
    QVERIFY(guide != nullptr);
    QVERIFY(guide->isVisible());
    QVERIFY(guide->Browser()->isReadOnly());
    const QTextDocument* document = guide->Browser()->document();
    QVERIFY2(document->toPlainText().contains(heading), qPrintable(heading));
    // The first picture of the guide is found beside it.
    QString picture;
    // The outer loop ends after the first block that holds a picture. If that block holds several,
    // the last of them is the one kept.
    for (QTextBlock block = document->begin(); block.isValid() && picture.isEmpty();
         block = block.next()) {
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().isImageFormat())
          picture = it.fragment().charFormat().toImageFormat().name();
      }
    }
    QVERIFY(!picture.isEmpty());
    QVERIFY(!guide->Browser()->loadResource(QTextDocument::ImageResource, QUrl(picture)).isNull());
    // Every picture fits the window's width, also after the window was made narrower.
    guide->resize(420, guide->height());
    // The room is measured after the resize and inside the viewport, so the frame and the scroll
    // bar are already taken off.
    const int room = guide->Browser()->viewport()->width();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().isImageFormat()) {
          // A width of 0 means the format sets none and the picture would appear at its natural
          // size, so a width above 0 is required as well as one that fits.
          const QTextImageFormat image = it.fragment().charFormat().toImageFormat();
          QVERIFY2(
              image.width() > 0 && image.width() <= room,
              qPrintable(QString("%1: %2 > %3").arg(image.name()).arg(image.width()).arg(room)));
        }
      }
    }
    QVERIFY(program.frontEnd.EventsStartingWith("open: ").empty());
    // A keyboard cursor to read it line by line, a name, and a find field.
    QVERIFY(guide->Browser()->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    QVERIFY(!guide->Browser()->accessibleName().isEmpty());
    guide->FindField()->setText("Brindle");
    // FindNext reports whether the text was found and selects it in the browser, where the next
    // line reads it back.
    QVERIFY(guide->FindNext());
    QCOMPARE(guide->Browser()->textCursor().selectedText(), QString("Brindle"));
    guide->FindField()->setText("no such words in the guide");
    QVERIFY(!guide->FindNext());
  }

  void theOptionsMenuSetsTheSharingServer() {
    TKnowledgeBaseFolder folder;
    TProgram program;
    program.frontEnd.textAnswers = {"http://share.example.org:8080/"};
    program.form.Menus().mnShareServer()->trigger();
    // The slash at the end of the typed address is dropped before it is stored, so that paths can
    // be added to it in one way.
    QCOMPARE(program.kb.Settings.SharingServer, std::string("http://share.example.org:8080"));
    QCOMPARE(program.frontEnd.EventsStartingWith("prompt: Address of the sharing server").size(),
             size_t(1));
  }

  void toolPicturesAreDistinctAndQuitShowsOnTheBand() {
    TKnowledgeBaseFolder folder;  // no skin folder: the built-in pictures
    TProgram program;
    // Images are equal only if their formats match too, so each picture is brought to the same
    // format before it is compared.
    const auto picture = [](const QToolButton* button) {
      return button->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const QImage view = picture(program.form.ToolBand()->sbViewFile());
    const QImage search = picture(program.form.SearchBar().sbGoSearch());
    const QImage paste = picture(program.form.ToolBand()->sbPaste());
    QVERIFY(!view.isNull() && !search.isNull() && !paste.isNull());
    QVERIFY(view != search);
    QVERIFY(view != paste);
    QVERIFY(search != paste);
    // The band behind the buttons is a dark blue (lightness 64 to 100): most of the Quit
    // picture's visible pixels must be far lighter.
    const QImage quit = picture(program.form.ToolBand()->sbQuit());
    int visible = 0;
    int light = 0;
    for (int y = 0; y < quit.height(); ++y) {
      for (int x = 0; x < quit.width(); ++x) {
        const QColor colour = quit.pixelColor(x, y);
        // Pixels that are more than half transparent let the band show through and do not count as
        // part of the picture.
        if (colour.alpha() < 128)
          continue;
        ++visible;
        if (colour.lightness() >= 120)
          ++light;
      }
    }
    QVERIFY(visible > 50);
    // More than two thirds of the visible pixels must be light: of 150 visible ones, at least 101.
    // The check above for more than 50 keeps a nearly empty picture from passing with a handful of
    // pixels.
    QVERIFY2(light * 3 > visible * 2, qPrintable(QString("%1 of %2").arg(light).arg(visible)));
  }

  void menuEntriesShowTheirToolsPictures() {
    TKnowledgeBaseFolder folder;  // no skin folder: the built-in pictures
    TProgram program;
    const auto picture = [](const QIcon& icon) {
      return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const brindle::app::TForm1& form = program.form;
    const std::pair<const QAction*, const QToolButton*> pairs[] = {
        {form.List().piView(), form.ToolBand()->sbViewFile()},
        {form.List().piEdit(), form.ToolBand()->sbEditFile()},
        {form.List().piNew(), form.ToolBand()->sbNew()},
        {form.Menus().mnNewCategory(), form.ToolBand()->sbShowGroup()},
        {form.Menus().mnCheckDup(), form.SearchBar().sbGoSearch()},
        {form.Menus().mnQuit(), form.ToolBand()->sbQuit()}};
    for (const auto& [entry, button] : pairs) {
      // Two missing icons would give equal empty pictures, so the entry must have one before the
      // comparison means anything.
      QVERIFY2(!entry->icon().isNull(), qPrintable(entry->objectName()));
      QCOMPARE(picture(entry->icon()), picture(button->icon()));
    }
    // Import has no matching tool button and so no picture.
    QVERIFY(form.Menus().mnImport()->icon().isNull());
  }

  void menuEntriesHaveTheirOwnLetters() {
    TKnowledgeBaseFolder folder;
    folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Tips & Tricks", "Posts\\Tips") +
                                    TKnowledgeBaseFolder::Group("Tools", "Posts\\Tools") +
                                    TKnowledgeBaseFolder::Group("Qt", "Posts\\Qt"));
    TProgram program;
    QCOMPARE(program.form.Menus().mnImport()->text(), QString("&Import"));
    QCOMPARE(program.form.Menus().mnShareDownload()->text(), QString("Update &Sharing Group"));
    QCOMPARE(program.form.Menus().mnAutoSearch()->text(), QString("&Auto Locate"));
    // A group name's own "&" is shown as it is, not taken as the letter.
    QCOMPARE(GroupItem(program, 1)->text(), QString("&Tips && Tricks"));
    // "Tips" has already taken T, so "Tools" falls back to its next letter, o.
    QCOMPARE(GroupItem(program, 2)->text(), QString("T&ools"));

    // Only entries the user can see need a letter. Separators and hidden entries are left out, as
    // they cannot clash with anything shown.
    const auto shownTexts = [](const QMenu* menu) {
      QStringList texts;
      for (const QAction* action : menu->actions()) {
        if (!action->isSeparator() && action->isVisible())
          texts << action->text();
      }
      return texts;
    };
    const auto* importWindow = program.form.Commands().FormImport();
    const auto* pathLabel = importWindow->findChild<QLabel*>("Label3");
    // The letter of a label moves the focus to its buddy; without one, the letter of "Label3"
    // would lead nowhere.
    QCOMPARE(pathLabel->buddy(), importWindow->edPath);
    // Each list holds the captions that are on screen together. A letter must be unique within its
    // list but may come back in another.
    const QList<QStringList> captionSets = {
        shownTexts(program.form.Menus().menuFile()),
        shownTexts(program.form.Menus().menuSetting()),
        shownTexts(program.form.Menus().MenuHelp()),
        shownTexts(program.form.List().PopupMenu1()),
        shownTexts(program.form.GroupMenu().PopupGroup()),
        shownTexts(program.form.PostWindow().PopupMenu1),
        {pathLabel->text(), importWindow->sbStartImport->text(), importWindow->sbClose->text()}};
    for (const QStringList& captions : captionSets) {
      QSet<QChar> letters;
      for (const QString& text : captions) {
        // Finds the "&" that marks the letter and steps over each "&&", which stands for a plain
        // ampersand. In "A && &B" the first hit, at 2, is a pair; the search goes on from 4, finds
        // the mark at 5 and takes B.
        qsizetype at = text.indexOf(u'&');
        while (at >= 0 && text.mid(at, 2) == QLatin1String("&&"))
          at = text.indexOf(u'&', at + 2);
        QVERIFY2(at >= 0 && at + 1 < text.size(), qPrintable(text));
        // Letters work without regard to case, so "&S" and "&s" in one menu would clash.
        const QChar letter = text[at + 1].toLower();
        QVERIFY2(!letters.contains(letter), qPrintable(captions.join(" | ")));
        letters.insert(letter);
      }
    }
  }

  // The translator and the style sheets find controls inside the window by their names,
  // whichever part of the window owns them.
  void everyPartKeepsItsControlsInTheWindowUnderTheirNames() {
    TKnowledgeBaseFolder folder;
    WriteThreeGroups(folder);
    TProgram program;
    const brindle::app::TForm1& form = program.form;
    // The lookup starts at the window and goes through its children at every depth. It must return
    // this very object, so a second control of the same name found earlier would fail the test as
    // surely as a missing one.
    const std::pair<const QObject*, const char*> controls[] = {
        {form.ToolBand(), "ToolBand"},
        {form.ToolBand()->sbStopSearch(), "sbStopSearch"},
        {form.ToolBand()->ToolBarMenu(), "ToolBarMenu"},
        {&form.SearchBar(), "PanelSearch"},
        {form.SearchBar().Edit1(), "Edit1"},
        {form.SearchBar().cbFullSearch(), "cbFullSearch"},
        {form.SearchBar().Timer1(), "Timer1"},
        {form.List().TopicView(), "TopicView"},
        {form.List().EmptyHint(), "EmptyHint"},
        {form.List().PopupMenu1(), "PopupMenu1"},
        {form.List().piDelete(), "piDelete"},
        {form.GroupMenu().PopupGroup(), "PopupGroup"},
        {form.Menus().menuSetting(), "menuSetting"},
        {form.Menus().mnBuildIndex(), "mnBuildIndex"},
        {form.Menus().mnLanguage(), "mnLanguage"},
        {form.Status(), "Status"},
        {form.Preview(), "Preview"},
    };
    for (const auto& [control, name] : controls)
      QVERIFY2(form.findChild<QObject*>(QString::fromLatin1(name)) == control, name);
  }

  void newGroupDialogAddsAndSelectsTheGroup() {
    TKnowledgeBaseFolder folder;
    WriteThreeGroups(folder);
    TProgram program;
    // The function is set up before the command is called, because mnNewCategoryClick returns only
    // after the dialog has closed; the function runs while it is open.
    brindle::test::WhenModalOpens([](QWidget* dialog) {
      auto* form = qobject_cast<brindle::app::TClassForm*>(dialog);
      QVERIFY(form != nullptr);
      // The name clashes with "Two" although its case and blanks differ, so names are compared
      // trimmed and without regard to case.
      form->edName->setText("  two ");  // taken: the dialog stays open
      form->edFolder->setText("Posts/New");
      form->findChild<QPushButton*>("OKBtn")->click();
      QVERIFY(form->isVisible());
      form->edName->setText(" New ");
      form->findChild<QPushButton*>("OKBtn")->click();
    });
    program.form.Commands().mnNewCategoryClick();

    // Exactly one error: the first OK was refused and the second, with the free name " New ", went
    // through and was stored without its blanks.
    QCOMPARE(program.frontEnd.EventsStartingWith("error: "),
             std::vector<std::string>({"error: Group name or folder is used by other group."}));
    QCOMPARE(program.kb.Catalogue.GroupCount(), 4);
    // The new group goes to the end of the three as number 4 and becomes the current one.
    QVERIFY(GroupItem(program, 4)->isChecked());
    QVERIFY(program.form.windowTitle().endsWith("[New] "));
    QVERIFY(folder.Exists("Posts/New"));
    QVERIFY(folder.Read("Brindle.ini").find("[New]\r\nFolder=Posts/New\r\n") != std::string::npos);
  }

  // The dialog opens with the keyboard in the name; the folder follows the name as typed
  // until a folder is typed; once a group is made of them, the next opening starts empty.
  void newGroupDialogSuggestsTheFolderAndStartsEmptyAfterACreate() {
    TKnowledgeBaseFolder folder;
    WriteThreeGroups(folder);
    TProgram program;
    brindle::test::WhenModalOpens([](QWidget* dialog) {
      auto* form = qobject_cast<brindle::app::TClassForm*>(dialog);
      QVERIFY(form != nullptr);
      // The dialog's focus, which the keyboard reaches once the window is active.
      QCOMPARE(form->focusWidget(), form->edName);
      QTest::keyClicks(form->edName, " C++/Qt: tips *new*.");
      // Characters that cannot stand in a folder name become "_", here the slash, the colon and
      // both asterisks; the blank in front and the full stop at the end are dropped.
      QCOMPARE(form->edFolder->text(), QString("C++_Qt_ tips _new_"));
      form->findChild<QPushButton*>("OKBtn")->click();
    });
    program.form.Commands().mnNewCategoryClick();
    QVERIFY(folder.Exists("C++_Qt_ tips _new_"));

    brindle::test::WhenModalOpens([](QWidget* dialog) {
      auto* form = qobject_cast<brindle::app::TClassForm*>(dialog);
      QVERIFY(form != nullptr);
      QCOMPARE(form->edName->text(), QString());
      QCOMPARE(form->edFolder->text(), QString());
      // The dialog's focus, which the keyboard reaches once the window is active.
      QCOMPARE(form->focusWidget(), form->edName);
      // The folder is typed first this time, so the name typed after it must leave the folder
      // alone.
      QTest::keyClicks(form->edFolder, "Mine");
      QTest::keyClicks(form->edName, "Other");
      QCOMPARE(form->edFolder->text(), QString("Mine"));
      form->reject();
    });
    program.form.Commands().mnNewCategoryClick();
  }

  // A group name keeps every character typed (GB18030); a knowledge base kept in GBK names
  // what it cannot hold, and No keeps the dialog open with nothing written.
  void newGroupNamesKeepEveryCharacter() {
    TKnowledgeBaseFolder folder;
    WriteThreeGroups(folder);
    const QString name = QString::fromUtf8("\xF0\x9F\x98\x80 \xED\x95\x9C\xE4\xB8\xAD");
    {
      TProgram program;
      brindle::test::WhenModalOpens([&name](QWidget* dialog) {
        auto* form = qobject_cast<brindle::app::TClassForm*>(dialog);
        QVERIFY(form != nullptr);
        form->edName->setText(name);
        form->edFolder->setText("Posts/Emoji");
        form->findChild<QPushButton*>("OKBtn")->click();
      });
      program.form.Commands().mnNewCategoryClick();
      // By default the name can be stored whole, so nothing is asked. The question about lost
      // characters belongs to the GBK case below.
      QVERIFY(program.frontEnd.EventsStartingWith("question: ").empty());
      QVERIFY(program.form.windowTitle().endsWith("[" + name + "] "));
      QVERIFY(folder.Read("Brindle.ini").find("[\x94\x39\xFC\x36 \x83\x36\x84\x33\xD6\xD0]") !=
              std::string::npos);
    }
    // The first program has ended with its block, so it cannot write over this file, and the
    // second one reads the code page as it starts.
    folder.Write("Setting.ini", "[config]\r\nCodePage=GBK\r\n");
    // Taken after the first group was added, this copy shows that the refused second group changes
    // nothing in the file.
    const std::string groups = folder.Read("Brindle.ini");
    TProgram program;
    bool stayedOpen = false;
    brindle::test::WhenModalOpens([&](QWidget* dialog) {
      auto* form = qobject_cast<brindle::app::TClassForm*>(dialog);
      QVERIFY(form != nullptr);
      form->edName->setText(name + "2");
      form->edFolder->setText("Posts/Emoji2");
      form->findChild<QPushButton*>("OKBtn")->click();
      // The result is kept in a variable outside the lambda and checked after the command returns,
      // where a failure ends the whole test.
      stayedOpen = form->isVisible();
      QCOMPARE(folder.Read("Brindle.ini"), groups);
    });
    program.form.Commands().mnNewCategoryClick();
    QVERIFY(stayedOpen);
    // No answer was queued, so the question is taken as No. It lists only the characters GBK
    // lacks; the rest of the name is not mentioned.
    QCOMPARE(program.frontEnd.EventsStartingWith("question: "),
             std::vector<std::string>({"question: The code page GBK cannot hold these characters: "
                                       "U+1F600 U+D55C\r\nStore each of them as \"?\"? -> no"}));
    // Three groups and the one made by the first program; the second try added none.
    QCOMPARE(program.kb.Catalogue.GroupCount(), 4);
  }

  void deletingAGroupAsksTheSumAndRenumbers() {
    TKnowledgeBaseFolder folder;
    WriteThreeGroups(folder);
    TProgram program;
    // Two confirmations, then a wrong sum: nothing is deleted.
    program.frontEnd.yesNo = {true, true};
    // Both questions are answered Yes here, so only the sum is left to stop the deletion.
    program.frontEnd.textAnswers = {"0"};
    program.form.Commands().mnDelCategoryClick();
    QVERIFY(program.frontEnd.HasEvent("error: Answer incorrect!"));
    QCOMPARE(program.kb.Catalogue.GroupCount(), 3);
    QVERIFY(folder.Exists("Posts/Two"));

    // The right sum, with blanks around it.
    program.frontEnd.yesNo = {true, true};
    // The numbers are known only when the question is asked, so the answer is worked out from the
    // prompt's text: "Question: 3 + 4" is answered with "  7 ".
    program.frontEnd.answerPrompt = [](const std::string& prompt) {
      int a = 0, b = 0;
      std::sscanf(prompt.c_str(), "Question: %d + %d", &a, &b);
      return "  " + std::to_string(a + b) + " ";
    };
    program.form.Commands().mnDelCategoryClick();
    QVERIFY(program.frontEnd.HasEvent("info: Deleted successfully!"));
    QCOMPARE(program.kb.Catalogue.GroupCount(), 2);
    // Deleting a group removes its folder from the disk as well as its entry from the menu.
    QVERIFY(!folder.Exists("Posts/Two"));
    QCOMPARE(program.form.GroupMenu().PopupGroup()->actions().size(), 2);
    // The deleted group was the current one, so group 1 takes its place, and "Three" moves from
    // number 3 to 2. A number kept from before the deletion would now name another group or none.
    QVERIFY(GroupItem(program, 1)->isChecked());
    QCOMPARE(program.kb.Catalogue.Group(2).Name, std::string("Three"));
  }
};

QTEST_MAIN(TMainWindowTest)
#include "main_window_test.moc"
