// The keys that open a control's context menu without the mouse: the Menu key and Shift+F10.
#pragma once

class QKeyEvent;

namespace brindle::ui {

// `key` asks for the focused control's context menu.
bool IsContextMenuKey(const QKeyEvent& key);

}  // namespace brindle::ui
