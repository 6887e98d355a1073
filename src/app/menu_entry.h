// The entries of the main window's menus.
#pragma once

class QAction;
class QMenu;

namespace brindle::app {

// Adds the translated `text` to `menu` as the entry named `name`; `picture`, when given, names
// the built-in tool picture shown beside it.
QAction* AddMenuEntry(QMenu& menu, const char* text, const char* name,
                      const char* picture = nullptr);

}  // namespace brindle::app
