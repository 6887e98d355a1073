// The skinned window frame: caption buttons and their looks, moving and resizing presses,
// maximise and restore, hover states, translucency, the hover tracker and the choice of the
// desktop's own frame.
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "ui/multi_on_idle.h"
#include "ui/vista_form.h"
#include "ui/vista_style_man.h"

using brindle::TButtonPlace;
using brindle::TCaptionButtons;
using brindle::ui::TButtonState;
using brindle::ui::TCaptionKind;
using brindle::ui::TVistaForm;
using brindle::ui::TVistaStyleMan;

namespace {

// The four sides differ so that a swapped or dropped margin shows up in the comparisons.
const QMargins kOwnMargins(3, 4, 5, 6);

// A window of 400 × 300 with one label in a layout, framed.
struct TFramedWindow {
  // The window owns the frame, which goes when the window does; the raw pointer below must not be
  // deleted or used beyond that.
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  TVistaForm* frame = nullptr;

  // The layout gets its margins before the frame is made, because the frame adds its own to them
  // and must give the originals back when the desktop's frame is chosen. Qt holds back resize
  // events for a hidden window, so the refresh after resize() is what fits the frame to 400 × 300
  // in tests that never show the window.
  TFramedWindow() {
    window->setObjectName(QStringLiteral("TestWindow"));
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(kOwnMargins);
    layout->addWidget(new QLabel(QStringLiteral("content"), window.get()));
    frame = new TVistaForm(window.get());
    window->resize(400, 300);
    frame->RefreshFrame(true);
  }
};

// The event is sent straight to the widget and handled before this returns. The real pointer does
// not move, so no matching leave event follows by itself.
void Enter(QWidget* widget) {
  QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QApplication::sendEvent(widget, &event);
}

// The pointer moved to `to` over `widget` with `held` down (QTest's moves hold no button).
void DragTo(QWidget* widget, QPoint to, Qt::MouseButton held = Qt::LeftButton) {
  // A move event names no button as its cause; the held button goes in the separate state
  // argument. Positions are in the widget's own coordinates, so a test dragging a child widget
  // passes points relative to that child.
  QMouseEvent event(QEvent::MouseMove, QPointF(to), QPointF(widget->mapToGlobal(to)), Qt::NoButton,
                    held, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

void Leave(QWidget* widget) {
  QEvent event(QEvent::Leave);
  QApplication::sendEvent(widget, &event);
}

}  // namespace

// Many tests never show their window and rely on the refresh in TFramedWindow. Those that need a
// real window state, such as maximised or closed, show it and wait for exposure first.
class TVistaFormTest : public QObject {
  Q_OBJECT

 private slots:
  // The style manager is shared by the whole process, and a failed QCOMPARE leaves a test early.
  // Resetting the choice here keeps a failure in desktopFrameChoice from giving later tests
  // unskinned windows.
  void cleanup() { TVistaStyleMan::Instance().SetSystemFrame(false); }

  void framedWindowIsBorderlessWithItsControlsInTheMainArea() {
    TFramedWindow w;
    QVERIFY(w.window->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(w.frame->Skinned());
    QCOMPARE(w.frame->geometry(), w.window->rect());
    // The window's layout starts under the title band (the icon area is its first row).
    const QMargins margins = w.window->layout()->contentsMargins();
    // With the window's own margins added this comes to 11, 51, 13 and 14: for instance 4 + 47 =
    // 51 at the top.
    QCOMPARE(margins, kOwnMargins + QMargins(8, 47, 8, 8));
    QVERIFY(w.window->minimumWidth() >= 140 && w.window->minimumHeight() >= 80);
    // Without an icon area the controls start where the main area does.
    w.frame->SetIconArea(false);
    // The checks that follow read the layout after this refresh. The top margin becomes 4 + 46 =
    // 50, one less than with the icon area.
    w.frame->RefreshFrame(true);
    QCOMPARE(w.window->layout()->contentsMargins().top(), kOwnMargins.top() + 46);
    QCOMPARE(w.frame->Layout().mainArea.top, 46);
  }

  void realignReportsTheIconArea() {
    TFramedWindow w;
    QRect reported;
    // The handler is set after TFramedWindow has done its first refresh, so a second one is needed
    // to get a report.
    w.frame->OnFormRealign = [&reported](const QRect& area) { reported = area; };
    w.frame->RefreshFrame(true);
    QCOMPARE(reported.top(), 47);
    QCOMPARE(reported.left(), 8);
    // QRect::bottom() is the last row inside the rectangle, so rows 47 to 97 make the area 51
    // high.
    QCOMPARE(reported.bottom(), 97);
    // right() is likewise the last column inside, so adding 1 gives the first column past the
    // area, which is where the minimise button begins.
    QCOMPARE(reported.right() + 1, w.frame->VistaForm_ImageMin->x());
  }

  void buttonLayoutForEachCombination() {
    TFramedWindow w;
    // The three bits run through all eight combinations. For example 5 is binary 101: minimise and
    // close are shown, maximise is not.
    for (int bits = 0; bits < 8; ++bits) {
      const TCaptionButtons shown{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
      w.frame->BorderIcons = shown;
      w.frame->RefreshFrame(true);
      // The expected places come from the same layout function, fed with the frame's own metrics.
      // The test therefore checks that the widgets follow the computed layout, not the numbers in
      // it.
      const brindle::TFrameLayout expected =
          brindle::LayoutFrame(400, 300, w.frame->Metrics(), shown, true);
      struct Row {
        QWidget* button;
        bool visible;
        brindle::TRect rect;
      };
      for (const Row& row : {Row{w.frame->VistaForm_ImageMin, shown.minimise, expected.minimise},
                             Row{w.frame->VistaForm_ImageMax, shown.maximise, expected.maximise},
                             Row{w.frame->VistaForm_ImageClose, shown.close, expected.close}}) {
        // The window is never shown, so isVisible() would be false for every button. isVisibleTo()
        // tells whether the button would appear once the window does.
        QCOMPARE(row.button->isVisibleTo(w.window.get()), row.visible);
        if (row.visible) {
          QCOMPARE(row.button->geometry(),
                   QRect(row.rect.left, row.rect.top, row.rect.width, row.rect.height));
        }
      }
      if (shown.close) {
        // The close button has a neighbour for 5, 6 and 7 and so takes the right end's shape; for
        // 4 it stands alone.
        QCOMPARE(w.frame->VistaForm_ImageClose->Look().place,
                 shown.minimise || shown.maximise ? TButtonPlace::RightEnd : TButtonPlace::Alone);
      }
    }
  }

  void pressInACornerNeverMovesTheWindow() {
    TFramedWindow w;
    QSignalSpy moves(w.frame, &TVistaForm::systemMoveStarted);
    QSignalSpy resizes(w.frame, &TVistaForm::systemResizeStarted);
    // The points mirror each other: 399 − 7 = 392 across and 299 − 7 = 292 down. They lie further
    // in than the corner points of edgesResizeTheWindow, such as (1, 1), so a press here starts
    // neither a resize nor a move.
    for (const QPoint p : {QPoint(7, 7), QPoint(392, 7), QPoint(7, 292), QPoint(392, 292)})
      QTest::mousePress(w.frame, Qt::LeftButton, {}, p);
    QCOMPARE(moves.count(), 0);
    QCOMPARE(resizes.count(), 0);
    // A double-click there does not maximise either.
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    QTest::mouseDClick(w.frame, Qt::LeftButton, {}, QPoint(7, 7));
    QVERIFY(!w.window->isMaximized());
  }

  // The desktop takes the pointer while it moves a window, so the move must wait for the
  // pointer to move: a press and release alone (the first half of a double-click) is no move.
  void backgroundAndTitleMoveTheWindowOnceThePointerMoves() {
    TFramedWindow w;
    QSignalSpy moves(w.frame, &TVistaForm::systemMoveStarted);
    // One point lies in the icon area, which spans rows 47 to 97, and the other in the title. The
    // title's left edge is read from the layout because it depends on the metrics.
    const QPoint icons(100, 60);
    const QPoint title(w.frame->Layout().title.left + 10, 20);
    for (const QPoint& from : {icons, title}) {
      QTest::mousePress(w.frame, Qt::LeftButton, {}, from);
      // DragTo still reports the left button as held after this release, so the frame has to
      // forget the press itself and cannot go by the move event's button state alone.
      QTest::mouseRelease(w.frame, Qt::LeftButton, {}, from);
      DragTo(w.frame, from + QPoint(20, 10));  // released: no move
    }
    QCOMPARE(moves.count(), 0);
    for (const QPoint& from : {icons, title}) {
      QTest::mousePress(w.frame, Qt::LeftButton, {}, from);
      DragTo(w.frame, from + QPoint(1, 0));  // less than the drag distance
      DragTo(w.frame, from + QPoint(20, 10));
      QTest::mouseRelease(w.frame, Qt::LeftButton, {}, from + QPoint(20, 10));
    }
    // One move for each starting point: the one-pixel step starts nothing, and the longer one
    // starts a single move.
    QCOMPARE(moves.count(), 2);
    // The same drag with the right button held must leave the count at 2.
    QTest::mousePress(w.frame, Qt::RightButton, {}, icons);
    DragTo(w.frame, icons + QPoint(20, 10), Qt::RightButton);
    QCOMPARE(moves.count(), 2);
  }

  void aDragAreaActsAsTheBackground() {
    TFramedWindow w;
    auto* band = new QWidget(w.window.get());
    band->setGeometry(60, 50, 200, 30);
    band->raise();
    // The band covers part of the frame and gets the mouse events itself, so it has to be
    // registered for its presses to act as the frame's.
    w.frame->AddDragArea(band);
    QSignalSpy moves(w.frame, &TVistaForm::systemMoveStarted);
    // The points are relative to the band, not to the window.
    QTest::mousePress(band, Qt::LeftButton, {}, QPoint(5, 5));
    DragTo(band, QPoint(30, 15));
    QTest::mouseRelease(band, Qt::LeftButton, {}, QPoint(30, 15));
    QCOMPARE(moves.count(), 1);
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    QTest::mouseDClick(band, Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY(w.window->isMaximized());
    // The double-click brings presses of its own, but no drag follows them, so the count stays at
    // 1.
    QCOMPARE(moves.count(), 1);
  }

  // The points are for the 400 × 300 window of TFramedWindow, whose last column is 399 and last
  // row 299. A point near two sides must report both edges together.
  void edgesResizeTheWindow_data() {
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("edges");
    QTest::newRow("left") << QPoint(2, 150) << int(Qt::LeftEdge);
    QTest::newRow("right") << QPoint(396, 150) << int(Qt::RightEdge);
    QTest::newRow("top") << QPoint(200, 5) << int(Qt::TopEdge);
    QTest::newRow("bottom") << QPoint(200, 297) << int(Qt::BottomEdge);
    QTest::newRow("top left") << QPoint(1, 1) << int(Qt::TopEdge | Qt::LeftEdge);
    QTest::newRow("bottom right") << QPoint(399, 299) << int(Qt::BottomEdge | Qt::RightEdge);
    QTest::newRow("top right") << QPoint(396, 4) << int(Qt::TopEdge | Qt::RightEdge);
    QTest::newRow("bottom left") << QPoint(1, 298) << int(Qt::BottomEdge | Qt::LeftEdge);
  }
  void edgesResizeTheWindow() {
    QFETCH(QPoint, point);
    QFETCH(int, edges);
    TFramedWindow w;
    QSignalSpy resizes(w.frame, &TVistaForm::systemResizeStarted);
    QTest::mousePress(w.frame, Qt::LeftButton, {}, point);
    // Unlike a move, a resize starts on the press itself, without waiting for the pointer to
    // travel.
    QCOMPARE(resizes.count(), 1);
    QCOMPARE(int(resizes.at(0).at(0).value<Qt::Edges>()), edges);
    // A frame that cannot resize does nothing there.
    QSignalSpy moves(w.frame, &TVistaForm::systemMoveStarted);
    // The refused press must not fall through to a window move either, so both counts are checked.
    w.frame->CanFormResize = false;
    QTest::mousePress(w.frame, Qt::LeftButton, {}, point);
    QCOMPARE(resizes.count(), 1);
    QCOMPARE(moves.count(), 0);
  }

  void maximiseUsesTheWorkAreaAndRestores() {
    TFramedWindow w;
    w.window->move(30, 40);
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    // This is taken after the window is exposed, so restoring is compared with the geometry the
    // window really got and not with the one asked for.
    const QRect normal = w.window->geometry();
    QCOMPARE(w.frame->VistaForm_ImageMax->Look().kind, TCaptionKind::Maximise);
    w.frame->VistaForm_ImageMaxClick();
    QTRY_VERIFY(w.window->isMaximized());
    // The state and the geometry can arrive at different moments, so each is waited for
    // separately. availableGeometry() leaves out space the desktop reserves, such as panels.
    QTRY_COMPARE(w.window->geometry(), w.window->screen()->availableGeometry());
    QCOMPARE(w.frame->VistaForm_ImageMax->Look().kind, TCaptionKind::Restore);
    // A maximised window is not resized from its edges.
    QSignalSpy resizes(w.frame, &TVistaForm::systemResizeStarted);
    // Column 1 would start a resize from the left edge in a normal window.
    QTest::mousePress(w.frame, Qt::LeftButton, {}, QPoint(1, 100));
    QCOMPARE(resizes.count(), 0);
    // A double-click on the title restores it.
    QTest::mouseDClick(w.frame, Qt::LeftButton, {}, QPoint(w.frame->Layout().title.left + 10, 20));
    QTRY_VERIFY(!w.window->isMaximized());
    QTRY_COMPARE(w.window->geometry(), normal);
    QCOMPARE(w.frame->VistaForm_ImageMax->Look().kind, TCaptionKind::Maximise);
    // A window that cannot be resized ignores the maximise button.
    w.frame->CanFormResize = false;
    w.frame->VistaForm_ImageMaxClick();
    QVERIFY(!w.window->isMaximized());
  }

  void buttonsFollowTheMouse() {
    TFramedWindow w;
    TVistaForm* f = w.frame;
    QCOMPARE(f->VistaForm_ImageClose->State(), TButtonState::Rest);
    QCOMPARE(f->VistaForm_ImageClose->Look().base, f->CloseButtonColor);
    Enter(f->VistaForm_ImageClose);
    QCOMPARE(f->VistaForm_ImageClose->State(), TButtonState::Hot);
    QCOMPARE(f->VistaForm_ImageClose->Look().base, f->CloseButtonHotColor);
    // The close button's hot look uses 90, while the other buttons use 85, as checked for maximise
    // below.
    QCOMPARE(f->VistaForm_ImageClose->Look().percent, 90);
    // From one button straight onto its neighbour.
    Leave(f->VistaForm_ImageClose);
    Enter(f->VistaForm_ImageMax);
    QCOMPARE(f->VistaForm_ImageClose->State(), TButtonState::Rest);
    QCOMPARE(f->VistaForm_ImageMax->State(), TButtonState::Hot);
    QCOMPARE(f->VistaForm_ImageMax->Look().base, f->ButtonHotColor);
    QCOMPARE(f->VistaForm_ImageMax->Look().percent, 85);
    Leave(f->VistaForm_ImageMax);
    QCOMPARE(f->VistaForm_ImageMax->State(), TButtonState::Rest);
    // Pressing draws the button pressed (darker), releasing at rest.
    QTest::mousePress(f->VistaForm_ImageMin, Qt::LeftButton);
    QCOMPARE(f->VistaForm_ImageMin->State(), TButtonState::Pressed);
    // The maximise button was left at rest above, so it serves as the reference for the undarkened
    // colour.
    QVERIFY(f->VistaForm_ImageMin->Look().base.lightness() <
            f->VistaForm_ImageMax->Look().base.lightness());
    // The point is in the button's own coordinates and lies well outside it, so the pointer is off
    // the button when it is released and the state goes to rest, not to hot.
    QTest::mouseRelease(f->VistaForm_ImageMin, Qt::LeftButton, {}, QPoint(100, 100));
    QCOMPARE(f->VistaForm_ImageMin->State(), TButtonState::Rest);
  }

  // No leave event is sent to the first window here. Its button returns to rest only because the
  // hover on the second window's button reaches the first frame too.
  void everyFrameHearsEveryHoverAndReactsToItsOwn() {
    TFramedWindow a;
    TFramedWindow b;
    Enter(a.frame->VistaForm_ImageClose);
    QCOMPARE(a.frame->VistaForm_ImageClose->State(), TButtonState::Hot);
    QCOMPARE(b.frame->VistaForm_ImageClose->State(), TButtonState::Rest);
    Enter(b.frame->VistaForm_ImageClose);
    QCOMPARE(a.frame->VistaForm_ImageClose->State(), TButtonState::Rest);
    QCOMPARE(b.frame->VistaForm_ImageClose->State(), TButtonState::Hot);
  }

  void duplicateHoverRegistrationIsRefused() {
    auto& tracker = brindle::ui::TMultiOnIdleMan::Instance();
    QStringList shown;
    // The sink receives the caption and the text of the error, which lets the test read the
    // message without a dialog.
    tracker.SetErrorSink(
        [&shown](const QString& caption, const QString& text) { shown << caption << text; });
    QObject owner;
    int enters = 0;
    QVERIFY(tracker.AddHoverHandler(
        QStringLiteral("Probe"), &owner, [&enters](QWidget*) { ++enters; }, [](QWidget*) {}));
    // The second handler adds 100 instead of 1, so the count further down tells which handler ran:
    // 1 means only the first, 100 only the second, 101 both.
    QVERIFY(!tracker.AddHoverHandler(
        QStringLiteral("Probe"), &owner, [&enters](QWidget*) { enters += 100; }, [](QWidget*) {}));
    QCOMPARE(shown,
             (QStringList{QStringLiteral("Insert Error"),
                          QString::fromUtf8("Error(OnImageIdleList.Insert) : Probe 已经存在")}));
    TFramedWindow w;
    // The handler was not tied to this window, which did not exist when it was added; it hears the
    // hover through the shared tracker.
    Enter(w.frame->VistaForm_ImageMin);
    QCOMPARE(enters, 1);
    // Handlers are removed by owner, not by name. This one captures a local counter, so it has to
    // go before the function ends.
    tracker.RemoveHoverHandler(&owner);
    Enter(w.frame->VistaForm_ImageMax);
    QCOMPARE(enters, 1);
  }

  void transparentPercent() {
    TFramedWindow w;
    QCOMPARE(w.window->windowOpacity(), 1.0);
    w.frame->SetTransparentPercent(50);
    // The percentage is how much shows through: (100 − 50) × 255 / 100 = 127.5, cut to 127 steps
    // out of 255.
    QCOMPARE(w.window->windowOpacity(), 127 / 255.0);
    w.frame->SetTransparentPercent(101);
    // A value outside 0 to 100 is ignored, not clamped: 101 and −1 both leave the earlier 50 in
    // place.
    QCOMPARE(w.frame->TransparentPercent(), 50);
    QCOMPARE(w.window->windowOpacity(), 127 / 255.0);
    w.frame->SetTransparentPercent(-1);
    QCOMPARE(w.frame->TransparentPercent(), 50);
    w.frame->SetTransparentPercent(100);
    QCOMPARE(w.window->windowOpacity(), 0.0);
    w.frame->SetTransparentPercent(0);
    QCOMPARE(w.window->windowOpacity(), 1.0);
  }

  void backgroundIsRenderedAtTheDevicePixelRatio() {
    TFramedWindow w;
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    const QImage& picture = w.frame->BackGroundImage();
    const qreal ratio = w.frame->devicePixelRatioF();
    // The picture is measured in device pixels. With a ratio of 2, a 400 × 300 window gives 800 ×
    // 600, which is why the sample points below are scaled as well.
    QCOMPARE(picture.size(), w.window->size() * ratio);
    QCOMPARE(picture.devicePixelRatio(), ratio);
    // The main area's colour inside it, the dark outline at the window's edge.
    const QPoint inside = QPoint(200, 200) * ratio;
    QCOMPARE(picture.pixelColor(inside), w.frame->MainAreaColor());
    QCOMPARE(picture.pixelColor(QPoint(0, 150) * ratio), QColor(44, 50, 56));
    // The title band is lighter than the same part of the picture below it.
    QVERIFY(picture.pixelColor(QPoint(200, 2) * ratio).lightness() >
            w.frame->WindowColor().lightness());
    // The window is shaped: its top corners are cut away.
    QVERIFY(!w.window->mask().contains(QPoint(0, 0)));
    // The corner cut is shallow: ten rows down, the left edge belongs to the window again.
    QVERIFY(w.window->mask().contains(QPoint(0, 10)));
  }

  void desktopFrameChoice() {
    TFramedWindow w;
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    QSignalSpy looks(w.frame, &TVistaForm::lookChanged);
    TVistaStyleMan::Instance().SetSystemFrame(true);
    // One switch must announce itself once per frame, although it changes flags, margins and shape
    // together.
    QCOMPARE(looks.count(), 1);
    QVERIFY(!w.frame->Skinned());
    QVERIFY(!w.window->windowFlags().testFlag(Qt::FramelessWindowHint));
    // Qt hides a window when its flags change, so a visible window has to be shown again after the
    // switch.
    QVERIFY(w.window->isVisible());
    QVERIFY(!w.frame->isVisible());
    // The frame's share of the margins is taken off again, leaving what the layout had before
    // framing.
    QCOMPARE(w.window->layout()->contentsMargins(), kOwnMargins);
    QVERIFY(w.window->mask().isEmpty());
    // Windows made while the choice is on show the desktop's frame too.
    TFramedWindow later;
    QVERIFY(!later.frame->Skinned());
    QVERIFY(!later.window->windowFlags().testFlag(Qt::FramelessWindowHint));
    // And back.
    TVistaStyleMan::Instance().SetSystemFrame(false);
    // The second window was made without the skin and has to gain it now, so switching back covers
    // more than restoring an earlier look.
    QVERIFY(w.frame->Skinned() && later.frame->Skinned());
    QVERIFY(w.window->windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(w.window->layout()->contentsMargins(), kOwnMargins + QMargins(8, 47, 8, 8));
  }

  void styleManagerKnowsTheOpenFrames() {
    auto& styles = TVistaStyleMan::Instance();
    // The list is compared with its size at the start, so the test does not depend on it being
    // empty.
    const size_t before = styles.Frames().size();
    {
      // The inner scope ends the window's life, and the frame must leave the manager's list with
      // it.
      TFramedWindow w;
      QCOMPARE(styles.Frames().size(), before + 1);
      QCOMPARE(styles.Frames().back(), w.frame);
      QVERIFY(!w.frame->SharedStyle());
    }
    QCOMPARE(styles.Frames().size(), before);
    // Shared styling gives new frames the shared picture and main area colour.
    styles.SharedStyling = true;
    styles.SharedPicture = QImage(100, 50, QImage::Format_RGB32);
    styles.SharedPicture.fill(QColor(10, 20, 30));
    styles.SharedMainAreaColor = QColor(1, 2, 3);
    TFramedWindow shared;
    // Switched off before the checks, since a failing one would return early and leave the shared
    // manager styling later windows. The frame keeps its shared style regardless, so the choice is
    // taken when a frame is made.
    styles.SharedStyling = false;
    QVERIFY(shared.frame->SharedStyle());
    QCOMPARE(shared.frame->MainAreaColor(), QColor(1, 2, 3));
    // The window colour comes from the shared picture, which is filled with a single colour so
    // that the result is exact.
    QCOMPARE(shared.frame->WindowColor(), QColor(10, 20, 30));
  }

  void closeButtonClosesTheWindow() {
    TFramedWindow w;
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    QTest::mouseClick(w.frame->VistaForm_ImageClose, Qt::LeftButton);
    // Closing only hides this window, because it is not set to delete itself; it can still be
    // asked here and is freed by its owner.
    QVERIFY(!w.window->isVisible());
  }
};

QTEST_MAIN(TVistaFormTest)
#include "vista_form_test.moc"
