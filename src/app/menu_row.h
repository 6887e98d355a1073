// The row of menu buttons at the top of the main window ("File ", "Options ", "Help "), which
// acts as a menu bar: a click, Alt and the letter, Space or a screen reader's press opens the
// button's menu under it; opened by the keyboard, the menu's first entry is highlighted (and
// so announced); Left and Right in an open menu go to the menu beside it, round the row.
#pragma once

#include <QObject>
#include <vector>

class QMenu;
class QToolButton;
class QWidget;

namespace brindle::app {

class TMenuRow final : public QObject {
  Q_OBJECT
 public:
  // The buttons are made in `bar` (which has a layout); `bar` must outlive the menus' use.
  explicit TMenuRow(QWidget& bar);

  // A button for `menu` at the row's end, its caption `text` (translated, the first letter
  // underlined).
  QToolButton* Add(const char* text, QMenu* menu);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Open(size_t index, bool byKeyboard);

  QWidget& bar_;
  std::vector<std::pair<QToolButton*, QMenu*>> entries_;
};

}  // namespace brindle::app
