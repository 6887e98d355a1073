/*
 * Builds one menu entry: the menu creates and owns the action, which gets a translated caption, an
 * object name and optionally a picture.
 */
#include "app/menu_entry.h"

#include <QAction>
#include <QMenu>

#include "app/skin_buttons.h"
#include "ui/text_bridge.h"

namespace brindle::app {

QAction* AddMenuEntry(QMenu& menu, const char* text, const char* name, const char* picture) {
  QAction* action = menu.addAction(ui::Tr(text));
  action->setObjectName(QString::fromLatin1(name));
  if (picture)
    action->setIcon(BuiltInPicture(picture));
  return action;
}

}  // namespace brindle::app
