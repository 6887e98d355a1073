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

#include "app/main_commands.h"
#include "app/main_menus.h"
#include "app/main_window.h"
#include "app/search_bar.h"
#include "app/topic_list_view.h"

namespace brindle::app {

void TForm1::BuildKeys() {
  auto* newPost = new QAction(this);
  newPost->setShortcut(QKeySequence::New);
  connect(newPost, &QAction::triggered, commands_, &TMainCommands::sbNewClick);
  auto* find = new QAction(this);
  find->setShortcut(QKeySequence::Find);
  connect(find, &QAction::triggered, this, [this] {
    QLineEdit* edit = searchBar_->Edit1();
    edit->setFocus(Qt::ShortcutFocusReason);
    edit->selectAll();
  });
  addActions({newPost, find});

  searchBar_->Edit1()->installEventFilter(this);
  QTableView* topicView = list_->TopicView();
  topicView->installEventFilter(this);
  topicView->viewport()->setMouseTracking(true);
  topicView->viewport()->installEventFilter(this);
  for (QMenu* menu : {menus_->menuFile(), menus_->menuSetting(), menus_->MenuHelp()}) {
    // Queued: while the menu closes, the pointer still counts as over its button.
    connect(menu, &QMenu::aboutToHide, this,
            [this] { QTimer::singleShot(0, this, &TForm1::ResetToolButtonHover); });
  }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  QLineEdit* edit = searchBar_->Edit1();
  QTableView* topicView = list_->TopicView();
  if (watched == topicView->viewport() && event->type() == QEvent::MouseMove) {
    ResetToolButtonHover();
    return false;
  }
  if (event->type() != QEvent::KeyPress)
    return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->modifiers() & ~Qt::KeypadModifier)
    return false;
  if (watched == edit) {
    switch (key->key()) {
      case Qt::Key_Escape:
        edit->clear();
        searchBar_->sbListAllClick();
        return true;
      case Qt::Key_Down:
        topicView->setFocus(Qt::OtherFocusReason);
        if (list_->SelectedRow() < 0 && topicView->model()->rowCount() > 0)
          list_->SelectRow(0);
        return true;
      default:
        return false;
    }
  }
  if (watched == topicView) {
    switch (key->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        commands_->OpenSelectedPost();
        return true;
      case Qt::Key_Delete:
        if (list_->piDelete()->isEnabled())
          commands_->piDeleteClick();
        return true;
      default:
        return false;
    }
  }
  return false;
}

void TForm1::ResetToolButtonHover() {
  const QPoint pointer = QCursor::pos();
  for (QToolButton* button : findChildren<QToolButton*>()) {
    if (!button->testAttribute(Qt::WA_UnderMouse))
      continue;
    if (button->isVisible() && button->rect().contains(button->mapFromGlobal(pointer)))
      continue;
    button->setAttribute(Qt::WA_UnderMouse, false);
    button->update();
  }
}

}  // namespace brindle::app
