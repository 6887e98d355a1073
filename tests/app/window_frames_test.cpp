// Every window of the program in its skinned frame, the choice of the desktop's own frame in
// the "Options " menu, and the menu skin's colours.
#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QTest>

#include "app/class_form.h"
#include "app/import_window.h"
#include "postwindow/find_box.h"
#include "postwindow/post_window.h"
#include "ui/menu_skin.h"
#include "ui/vista_form.h"
#include "ui/vista_style_man.h"
#include "window_test_support.h"

using brindle::test::TKnowledgeBaseFolder;
using brindle::test::TProgram;
using brindle::ui::TVistaForm;

namespace {

void WriteOneGroup(const TKnowledgeBaseFolder& folder, const std::string& settings) {
  folder.Write("Brindle.ini", TKnowledgeBaseFolder::Group("One", "Posts\\One"));
  folder.Write("Posts/One/Index.txt", "tip_0001 : First\r\n");
  folder.Write("Posts/One/tip_0001.txt", "body\r\n");
  folder.Write("Setting.ini", settings);
}

// The frames of all five windows, the post window and the find box created on the way.
std::vector<TVistaForm*> AllFrames(TProgram& program) {
  brindle::postwindow::TForm2& post = program.form.PostWindow();
  auto* classForm = program.form.findChild<brindle::app::TClassForm*>();
  return {program.form.Frame(), post.Frame, post.FindBox->Frame, classForm->Frame,
          program.form.Commands().FormImport()->Frame};
}

bool Skinned(const TVistaForm* frame) {
  return frame->Skinned() && frame->window()->windowFlags().testFlag(Qt::FramelessWindowHint);
}

}  // namespace

class TWindowFramesTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { brindle::ui::TVistaStyleMan::Instance().SetSystemFrame(false); }

  void everyWindowWearsTheSkinnedFrame() {
    TKnowledgeBaseFolder folder;
    WriteOneGroup(folder, "[config]\r\n");
    TProgram program;
    const std::vector<TVistaForm*> frames = AllFrames(program);
    for (TVistaForm* frame : frames) {
      QVERIFY(frame != nullptr);
      QVERIFY2(Skinned(frame), qPrintable(frame->window()->objectName()));
    }
    QVERIFY(!program.form.Menus().mnSystemFrame()->isChecked());
    // The main window: a white title, the tool row filling the icon area under the title.
    TVistaForm* main = program.form.Frame();
    QCOMPARE(main->TitleColor, QColor(Qt::white));
    QVERIFY(main->Metrics().hasIconArea);
    QCOMPARE(program.form.ToolBand()->geometry().top(), main->Layout().iconArea.top);
    QCOMPARE(program.form.ToolBand()->height(), main->Layout().iconArea.height);
    QCOMPARE(program.form.ToolBand()->geometry().bottom() + 1, main->Layout().contentTop);
    // The child windows: a light yellow title, no icon area; the find box and the new-group
    // dialog have only the close button and keep their size.
    for (TVistaForm* child : std::vector(frames.begin() + 1, frames.end())) {
      QCOMPARE(child->TitleColor, QColor(255, 255, 128));
      QVERIFY(!child->Metrics().hasIconArea);
    }
    for (TVistaForm* fixed : {frames[2], frames[3]}) {
      QVERIFY(!fixed->CanFormResize);
      QVERIFY(!fixed->VistaForm_ImageMin->isVisibleTo(fixed->window()));
      QVERIFY(!fixed->VistaForm_ImageMax->isVisibleTo(fixed->window()));
      QCOMPARE(fixed->VistaForm_ImageClose->Look().place, brindle::TButtonPlace::Alone);
    }
    QVERIFY(frames[4]->CanFormResize);  // the import window can be maximised
  }

  void theDesktopFrameIsChosenInTheOptionsMenu() {
    TKnowledgeBaseFolder folder;
    WriteOneGroup(folder, "[config]\r\n");
    {
      TProgram program;
      const std::vector<TVistaForm*> frames = AllFrames(program);
      QVERIFY(program.form.Menus().menuSetting()->actions().contains(
          program.form.Menus().mnSystemFrame()));
      QCOMPARE(program.form.Menus().mnSystemFrame()->text(),
               QString("&Use the desktop's window frame"));
      program.form.Menus().mnSystemFrame()->trigger();
      for (TVistaForm* frame : frames) {
        QVERIFY2(!frame->Skinned(), qPrintable(frame->window()->objectName()));
        QVERIFY(!frame->window()->windowFlags().testFlag(Qt::FramelessWindowHint));
      }
      QVERIFY(program.form.isVisible());
      // The tool row gets its own background and its natural height again.
      QVERIFY(program.form.ToolBand()->styleSheet().contains("qlineargradient"));
      // The new-group dialog keeps its controls' width in either frame.
      auto* classForm = program.form.findChild<brindle::app::TClassForm*>();
      const QMargins margins = classForm->layout()->contentsMargins();
      QCOMPARE(classForm->width(), 348 + margins.left() + margins.right());
      program.form.FormDestroy();
    }
    QVERIFY(folder.Read("Setting.ini").find("SystemFrame=On\r\n") != std::string::npos);
    brindle::ui::TVistaStyleMan::Instance().SetSystemFrame(false);
    // The next start shows the desktop's frame from the beginning; unchecking brings the
    // skinned frame back.
    TProgram again;
    QVERIFY(again.form.Menus().mnSystemFrame()->isChecked());
    QVERIFY(!again.form.Frame()->Skinned());
    again.form.Menus().mnSystemFrame()->trigger();
    QVERIFY(Skinned(again.form.Frame()));
    QVERIFY(!again.form.ToolBand()->styleSheet().contains("qlineargradient"));
    QVERIFY(!again.kb.Settings.SystemFrame);
  }

  void menusWearTheMenuSkin() {
    TKnowledgeBaseFolder folder;
    WriteOneGroup(folder, "[config]\r\n");
    TProgram program;
    brindle::postwindow::TForm2& post = program.form.PostWindow();
    for (QMenu* menu :
         {program.form.Menus().menuFile(), program.form.Menus().menuSetting(),
          program.form.Menus().MenuHelp(), program.form.GroupMenu().PopupGroup(),
          program.form.List().PopupMenu1(), program.form.mnPopupTray(), post.PopupMenu1}) {
      QCOMPARE(menu->style(), &brindle::ui::MenuSkin());
    }
  }

  void menuSkinColours() {
    QMenu menu;
    menu.addAction(QStringLiteral("First"));
    QAction* second = menu.addAction(QStringLiteral("Second"));
    menu.addSeparator();
    QAction* checked = menu.addAction(QStringLiteral("Checked"));
    checked->setCheckable(true);
    checked->setChecked(true);
    brindle::ui::SkinMenu(menu);
    menu.ensurePolished();
    menu.adjustSize();
    menu.setActiveAction(second);
    const QImage picture = menu.grab().toImage();
    const qreal ratio = picture.devicePixelRatio();
    const auto at = [&](int x, int y) { return picture.pixelColor(QPoint(x, y) * ratio); };
    const brindle::ui::TMenuColours colours;
    const QRect secondRow = menu.actionGeometry(second);
    const QRect firstRow = menu.actionGeometry(menu.actions().first());
    QCOMPARE(at(0, 0), colours.border);
    QCOMPARE(at(5, firstRow.center().y()), colours.iconColumn);
    QCOMPARE(at(firstRow.right() - 4, firstRow.center().y()), colours.background);
    // The selected row: the selection colour inside a border of its own.
    QCOMPARE(at(secondRow.right() - 6, secondRow.center().y()), colours.selection);
    QCOMPARE(at(secondRow.right() - 6, secondRow.top()), colours.selectionBorder);
    QCOMPARE(menu.sizeHint().height() >= 3 * 22, true);
  }
};

QTEST_MAIN(TWindowFramesTest)
#include "window_frames_test.moc"
