#include "app/menu_row.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QToolButton>

#include "ui/text_bridge.h"

namespace brindle::app {

TMenuRow::TMenuRow(QWidget& bar) : QObject(&bar), bar_(bar) {}

QToolButton* TMenuRow::Add(const char* text, QMenu* menu) {
  auto* button = new QToolButton(&bar_);
  // Alt and the first letter opens the menu.
  button->setText(QStringLiteral("&") + ui::Tr(text));
  button->setObjectName(menu->objectName() + QStringLiteral("Button"));
  button->setFocusPolicy(Qt::TabFocus);
  const size_t index = entries_.size();
  entries_.emplace_back(button, menu);
  // Opened as a popup rather than by QToolButton's own menu, whose exec() a screen reader's
  // press action cannot start.
  connect(button, &QToolButton::pressed, this,
          [this, index] { Open(index, QApplication::mouseButtons() == Qt::NoButton); });
  menu->installEventFilter(this);
  bar_.layout()->addWidget(button);
  return button;
}

void TMenuRow::Open(size_t index, bool byKeyboard) {
  const auto [button, menu] = entries_[index];
  menu->popup(button->mapToGlobal(QPoint(0, button->height())));
  if (!byKeyboard)
    return;
  for (QAction* entry : menu->actions()) {
    if (!entry->isSeparator() && entry->isVisible() && entry->isEnabled()) {
      menu->setActiveAction(entry);
      break;
    }
  }
}

bool TMenuRow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress)
    return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  if (key != Qt::Key_Left && key != Qt::Key_Right)
    return false;
  for (size_t i = 0; i < entries_.size(); ++i) {
    QMenu* menu = entries_[i].second;
    if (menu != watched)
      continue;
    // A sub-menu's entry opens its sub-menu with Right, as in any menu.
    QAction* active = menu->activeAction();
    if (key == Qt::Key_Right && active != nullptr && active->menu() != nullptr)
      return false;
    // The next menu opens before this one closes: closing the only open menu gives the window
    // the focus back, which a screen reader would follow away from the next menu.
    const size_t count = entries_.size();
    Open(key == Qt::Key_Right ? (i + 1) % count : (i + count - 1) % count, true);
    menu->close();
    return true;
  }
  return false;
}

}  // namespace brindle::app
