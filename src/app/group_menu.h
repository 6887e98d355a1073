// TGroupMenu: the menu of the knowledge base's groups (PopupGroup), shown under the Groups
// button. Its entries are the user's group names, the current one checked and bold; choosing
// one opens that group through the core. Its context menu on an entry sets that group's code
// language.
#pragma once

#include <QObject>

class QMenu;

namespace brindle {
class TKnowledgeBase;
}  // namespace brindle

namespace brindle::app {

class TGroupMenu final : public QObject {
  Q_OBJECT
 public:
  // The menu is a child of `window`; `kb` must outlive it.
  TGroupMenu(TKnowledgeBase& kb, QWidget& window);

  // The groups or the current group changed: the entries are made again.
  void RebuildGroupMenu();
  // The group menu's entry `number` (1-based, as the catalogue counts).
  void GroupItemClick(int number);
  // The next (`step` 1) or previous (-1) group after the current one, separators passed over;
  // nothing at either end.
  void StepGroup(int step);
  // The Groups button and its key: the menu opens under `button`, the current group active
  // so that the arrows start there.
  void PopupUnder(const QWidget& button);

  QMenu* PopupGroup() const { return PopupGroup_; }
  // The code languages offered for group `number`, its own checked; choosing one sets it.
  // The menu is the caller's.
  QMenu* CodeLanguageMenu(int number, QWidget* parent);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TKnowledgeBase& kb_;
  QMenu* PopupGroup_ = nullptr;
};

}  // namespace brindle::app
