// The keys that open a control's context menu without the mouse: the Menu key and Shift+F10.
#pragma once

class QKeyEvent;
class QPoint;
class QWidget;

namespace brindle::ui {

// `key` asks for the focused control's context menu.
bool IsContextMenuKey(const QKeyEvent& key);

// Where a menu opened by the keyboard at `local` (in `widget`'s coordinates) goes on the
// screen: from the widget's window's own geometry. QWidget::mapToGlobal goes through the
// window's QWindow, whose position stays at 0,0 under some window managers when the window
// manager placed a frameless window, which put the menu at the screen's top-left corner.
QPoint MenuPositionFor(const QWidget& widget, const QPoint& local);

}  // namespace brindle::ui
