// Where the main window opens, and what an empty list area says: the preferred size fitted
// into small screens, the saved place kept only where it fits, the place written back; the
// guidance line of a knowledge base without groups or posts.
#include <QLabel>
#include <QTableView>

#include "app/window_place.h"
#include "window_test_support.h"

using brindle::TWindowPlace;
using brindle::app::InitialWindowRect;
using brindle::test::TKnowledgeBaseFolder;
using brindle::test::TProgram;

// Checks the main window's placement twice over: first the pure calculation, table-driven and with
// no window involved, then whole program runs over a temporary knowledge base. The program runs
// need the folder object built before the program, because its constructor points the program at
// that folder. Where a test needs a second start, the first program lives in an inner scope, so it
// is gone before the next one reads the files.
class TWindowPlaceTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test pairs this with the test of the same name without "_data" and runs that test once per
  // row added here.
  void theFirstPlaceFitsTheScreen_data() {
    QTest::addColumn<QRect>("saved");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("expected");
    const QRect fullHd(0, 0, 1920, 1040);
    // Centred at the preferred 782 x 590: (1920 - 782) / 2 = 569 and (1040 - 590) / 2 = 225.
    QTest::newRow("nothing saved, large screen")
        << QRect() << false << QList<QRect>{fullHd} << QRect(569, 225, 782, 590);
    // 1366 x 768 at scale 2.0: 683 x 384 logical pixels, less a panel.
    QTest::newRow("nothing saved, small screen at scale 2")
        << QRect() << false << QList<QRect>{QRect(0, 24, 683, 360)} << QRect(8, 48, 667, 312);
    // Too small for the preferred size, so a margin of 8 stays at each side and 24 above and
    // below: 640 - 16 = 624 and 480 - 48 = 432.
    QTest::newRow("nothing saved, 800 x 600 at scale 1.25")
        << QRect() << false << QList<QRect>{QRect(0, 0, 640, 480)} << QRect(8, 24, 624, 432);
    QTest::newRow("saved on the second screen")
        << QRect(2000, 100, 900, 700) << true << QList<QRect>{fullHd, QRect(1920, 0, 1280, 1024)}
        << QRect(2000, 100, 900, 700);
    QTest::newRow("saved on a screen that is gone")
        << QRect(2000, 100, 900, 700) << false << QList<QRect>{fullHd} << QRect(569, 225, 782, 590);
    // The width of 1900 would fit, but 1200 exceeds the height of 1040. The saved place is then
    // dropped as a whole, not shrunk.
    QTest::newRow("saved larger than today's screen")
        << QRect(0, 0, 1900, 1200) << false << QList<QRect>{fullHd} << QRect(569, 225, 782, 590);
  }

  void theFirstPlaceFitsTheScreen() {
    QFETCH(QRect, saved);
    QFETCH(bool, maximized);
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, expected);
    TWindowPlace place;
    // An empty QRect is not valid, so those rows pass a default place, which stands for nothing
    // saved.
    if (saved.isValid())
      place = {saved.x(), saved.y(), saved.width(), saved.height(), maximized};
    const QRect result = InitialWindowRect(place, screens, QSize(782, 590));
    QCOMPARE(result, expected);
    // One single screen must hold the whole window; lying across two does not count.
    QVERIFY(std::any_of(screens.begin(), screens.end(),
                        [&](const QRect& screen) { return screen.contains(result); }));
  }

  void thePlaceIsWrittenAndRestored() {
    TKnowledgeBaseFolder folder;
    folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Notes", "Posts"));
    {
      TProgram program;
      program.form.setGeometry(30, 40, 700, 500);
      program.form.FormDestroy();
    }
    const std::string settings = folder.Read("Setting.ini");
    // The line end is part of each search text, so a value such as 300 cannot pass for 30.
    for (const char* line : {"WindowLeft=30\r\n", "WindowTop=40\r\n", "WindowWidth=700\r\n",
                             "WindowHeight=500\r\n", "WindowMaximized=Off\r\n"}) {
      QVERIFY2(settings.find(line) != std::string::npos, line);
    }
    TProgram program;
    QCOMPARE(program.kb.Settings.MainWindow.Width, 700);
  }

  void anEmptyListAreaSaysWhatToDo() {
    TKnowledgeBaseFolder folder;
    {
      TProgram program;
      QVERIFY(program.form.List().EmptyHint()->isVisible());
      QVERIFY(program.form.List().EmptyHint()->text().startsWith("No groups yet: File "));
    }
    folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Notes", "Posts"));
    TProgram program;
    QVERIFY(program.form.List().EmptyHint()->isVisible());
    QVERIFY(program.form.List().EmptyHint()->text().startsWith("No posts yet: "));
    program.kb.TopicList.UpdateTopicEntry(program.kb.LockForWriting(),
                                          program.kb.TopicList.NextPostName(), "First");
    // The test asks for no refresh itself: adding the entry must be enough to hide the hint.
    QVERIFY(!program.form.List().EmptyHint()->isVisible());
  }

  // An empty sharing group is filled from the server, not by Add or Import (both disabled
  // there): its hint says so.
  void anEmptySharingGroupSaysHowSharingFillsIt() {
    TKnowledgeBaseFolder folder;
    folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("Shared", "Shared", "Share"));
    TProgram program;
    // Makes sure the "Share" category took effect before the hint is judged.
    QVERIFY(program.kb.Catalogue.IsShareGroup());
    QVERIFY(program.form.List().EmptyHint()->isVisible());
    QVERIFY(
        program.form.List().EmptyHint()->text().startsWith("No shared posts yet: File > "
                                                           "Update Sharing Group"));
  }
};

// Supplies main() with the QApplication that the widgets need.
QTEST_MAIN(TWindowPlaceTest)
#include "window_place_test.moc"
