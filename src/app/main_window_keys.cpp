// The main window's keys: Enter and Delete on the list, Ctrl+N, Ctrl+F, Esc and Down in the
// search box; and the hover reset of the tool buttons.
#include <QAction>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include "app/main_window.h"
#include "catalogue/knowledge_base.h"

namespace brindle::app {

// Needs the search box, the list and the three menus of BuildMenus to exist already.
void TForm1::BuildKeys() {
  auto* newPost = new QAction(this);
  newPost->setShortcut(QKeySequence::New);
  connect(newPost, &QAction::triggered, this, &TForm1::sbNewClick);
  auto* find = new QAction(this);
  find->setShortcut(QKeySequence::Find);
  connect(find, &QAction::triggered, this, [this] {
    Edit1->setFocus(Qt::ShortcutFocusReason);
    Edit1->selectAll();
  });
  addActions({newPost, find});

  Edit1->installEventFilter(this);
  TopicView->installEventFilter(this);
  // Without tracking, Qt reports mouse moves only while a button is held, and the hover reset in
  // eventFilter would miss plain moves.
  TopicView->viewport()->setMouseTracking(true);
  // A table gets its keys itself but its mouse events through the viewport, so both carry the
  // filter.
  TopicView->viewport()->installEventFilter(this);
  for (QMenu* menu : {menuFile, menuSetting, MenuHelp}) {
    // Queued: while the menu closes, the pointer still counts as over its button.
    connect(menu, &QMenu::aboutToHide, this,
            [this] { QTimer::singleShot(0, this, &TForm1::ResetToolButtonHover); });
  }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == TopicView->viewport() && event->type() == QEvent::MouseMove) {
    ResetToolButtonHover();
    return false;
  }
  if (event->type() != QEvent::KeyPress)
    return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  // Keys with Ctrl, Shift or Alt go on to the widget. The keypad flag is let through because the
  // keypad's Enter arrives with it.
  if (key->modifiers() & ~Qt::KeypadModifier)
    return false;
  if (watched == Edit1) {
    switch (key->key()) {
      case Qt::Key_Escape:
        Edit1->clear();
        sbListAllClick();
        return true;
      case Qt::Key_Down:
        TopicView->setFocus(Qt::OtherFocusReason);
        // A row that is already selected is kept; an empty list just takes the focus.
        if (SelectedRow() < 0 && TopicView->model()->rowCount() > 0)
          SelectRow(0);
        return true;
      default:
        return false;
    }
  }
  if (watched == TopicView) {
    switch (key->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        OpenSelectedPost();
        return true;
      case Qt::Key_Delete:
        // The key obeys the menu entry's state, which UpdateCommandStates sets for the group. It
        // is consumed even when deleting is disabled.
        if (piDelete->isEnabled())
          piDeleteClick();
        return true;
      default:
        return false;
    }
  }
  return false;
}

// In a writable group piEditClick can still fall back to the viewer for a single read-only post.
void TForm1::OpenSelectedPost() {
  if (kb_.Catalogue.IsReadOnlyGroup()) {
    sbViewFileClick();
  } else {
    piEditClick();
  }
}

void TForm1::ResetToolButtonHover() {
  const QPoint pointer = QCursor::pos();
  for (QToolButton* button : findChildren<QToolButton*>()) {
    if (!button->testAttribute(Qt::WA_UnderMouse))
      continue;
    // rect() starts at the button's own corner, so the pointer is mapped from screen coordinates
    // first. A button that is really under the pointer keeps its hover look; a hidden one loses it
    // wherever the pointer is.
    if (button->isVisible() && button->rect().contains(button->mapFromGlobal(pointer)))
      continue;
    button->setAttribute(Qt::WA_UnderMouse, false);
    button->update();
  }
}

}  // namespace brindle::app
