/*
 * Recognises the keyboard's request for a context menu and works out where that menu opens.
 */
#include "ui/context_menu_key.h"

#include <QKeyEvent>
#include <QPoint>
#include <QWidget>

namespace brindle::ui {

bool IsContextMenuKey(const QKeyEvent& key) {
  // Other modifiers must match exactly: Ctrl+Shift+F10 does not count, nor does Shift+Menu.
  const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
  if (key.key() == Qt::Key_Menu)
    return modifiers == Qt::NoModifier;
  return key.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier;
}

QPoint MenuPositionFor(const QWidget& widget, const QPoint& local) {
  const QWidget& window = *widget.window();
  return window.geometry().topLeft() + widget.mapTo(&window, local);
}

}  // namespace brindle::ui
