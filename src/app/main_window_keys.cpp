// The main window's keys: the tool buttons' and the groups' keys, Enter, Delete and the
// context menu keys on the list, Ctrl+N, Ctrl+F, Esc and Down in the search box, the Tab
// order; and the hover reset of the tool buttons.
#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <utility>

#include "app/group_menu.h"
#include "app/main_commands.h"
#include "app/main_menus.h"
#include "app/main_window.h"
#include "app/preview_pane.h"
#include "app/search_bar.h"
#include "app/tool_row.h"
#include "app/topic_list_view.h"
#include "ui/context_menu_key.h"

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
  auto* findEverywhere = new QAction(this);
  findEverywhere->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
  connect(findEverywhere, &QAction::triggered, searchBar_, &TSearchBar::SearchEveryGroupClick);
  addActions({newPost, find, findEverywhere});
  BuildToolButtonKeys();
  AddKey(QKeySequence(Qt::CTRL | Qt::Key_PageDown), [this] { groupMenu_->StepGroup(1); });
  AddKey(QKeySequence(Qt::CTRL | Qt::Key_PageUp), [this] { groupMenu_->StepGroup(-1); });
  QAction* share = list_->piUploadOne();
  share->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  addAction(share);
  BuildTabOrder();

  searchBar_->Edit1()->installEventFilter(this);
  QTableView* topicView = list_->TopicView();
  topicView->installEventFilter(this);
  topicView->viewport()->setMouseTracking(true);
  topicView->viewport()->installEventFilter(this);
  for (QMenu* menu :
       {menus_->menuFile(), menus_->menuEdit(), menus_->menuSetting(), menus_->MenuHelp()}) {
    // Queued: while the menu closes, the pointer still counts as over its button.
    connect(menu, &QMenu::aboutToHide, this,
            [this] { QTimer::singleShot(0, this, &TForm1::ResetToolButtonHover); });
  }
}

void TForm1::AddKey(const QKeySequence& key, const std::function<void()>& command) {
  auto* action = new QAction(this);
  action->setShortcut(key);
  connect(action, &QAction::triggered, this, command);
  addAction(action);
}

void TForm1::BuildToolButtonKeys() {
  const TToolRow& tools = *toolBand_;
  // A button's own key presses it, so a disabled button refuses it; a screen reader names the
  // key. Add+ has the window's Ctrl+N (which explains a refusal), Quit the menu's Ctrl+Q.
  const std::pair<QToolButton*, QKeySequence> keys[] = {
      {tools.sbShowGroup(), QKeySequence(Qt::ALT | Qt::Key_G)},
      {tools.sbListAll(), QKeySequence(Qt::CTRL | Qt::Key_L)},
      {tools.sbEditFile(), QKeySequence(Qt::Key_F4)},
      {tools.sbViewFile(), QKeySequence(Qt::Key_F3)},
      {tools.sbPaste(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)},
      {tools.sbStopSearch(), QKeySequence(Qt::CTRL | Qt::Key_Period)},
  };
  for (const auto& [button, key] : keys)
    button->setShortcut(key);
}

void TForm1::BuildTabOrder() {
  QList<QWidget*> order = {searchBar_->Edit1(),        searchBar_->cbFullSearch(),
                           searchBar_->cbEveryGroup(), searchBar_->sbGoSearch(),
                           list_->TopicView(),         preview_};
  for (QToolButton* button : toolBand_->findChildren<QToolButton*>()) {
    if (button->focusPolicy() != Qt::NoFocus)
      order.append(button);
  }
  for (qsizetype i = 1; i < order.size(); ++i)
    setTabOrder(order[i - 1], order[i]);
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
  if (watched == topicView && ui::IsContextMenuKey(*key)) {
    list_->PopupAtSelection();
    return true;
  }
  // Undo in the list is Undo Delete; in the search box it stays the box's own.
  if (watched == topicView && key->matches(QKeySequence::Undo)) {
    commands_->mnUndoDeleteClick();
    return true;
  }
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
      // A table's Home and End move along the row; in the list of posts they go to the
      // first and the last post.
      case Qt::Key_Home:
      case Qt::Key_End: {
        const int rows = topicView->model()->rowCount();
        if (rows > 0)
          list_->SelectRow(key->key() == Qt::Key_Home ? 0 : rows - 1);
        return true;
      }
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
