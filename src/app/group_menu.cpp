/*
 * Fills the group menu from the catalogue and passes a chosen entry, a step or a language choice
 * on to the core. Each entry carries its catalogue number as data, which the context-menu filter
 * reads back; a group named "-" becomes a separator but still uses up a number. The entries are a
 * snapshot and follow the catalogue only when RebuildGroupMenu runs.
 */
#include "app/group_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QMenu>

#include "catalogue/group_commands.h"
#include "catalogue/knowledge_base.h"
#include "posttext/code_languages.h"
#include "ui/menu_mnemonics.h"
#include "ui/text_bridge.h"
#include "ui/translate.h"

namespace brindle::app {

TGroupMenu::TGroupMenu(TKnowledgeBase& kb, QWidget& window) : QObject(&window), kb_(kb) {
  PopupGroup_ = new QMenu(&window);
  PopupGroup_->setObjectName(QStringLiteral("PopupGroup"));
  PopupGroup_->installEventFilter(this);
}

QMenu* TGroupMenu::CodeLanguageMenu(int number, QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("mnGroupCodeLanguage"));
  auto* choices = new QActionGroup(menu);
  // Both strings are copied because the actions outlive this call; the name, not the number, goes
  // to SetGroupCodeLanguage.
  const std::string name = kb_.Catalogue.Group(number).Name;
  const std::string current = kb_.Catalogue.Group(number).CodeLanguage;
  const auto add = [&](const QString& caption, const std::string& language) {
    QAction* action = menu->addAction(caption);
    action->setCheckable(true);
    action->setChecked(language == current);
    choices->addAction(action);
    connect(action, &QAction::triggered, this,
            [this, name, language] { SetGroupCodeLanguage(kb_, name, language); });
  };
  add(ui::Tr("None"), "");
  menu->addSeparator();
  for (const TChoosableLanguage& language : ChoosableLanguages())
    add(QString::fromStdString(language.Name), language.Name);
  return menu;
}

bool TGroupMenu::eventFilter(QObject* watched, QEvent* event) {
  if (watched != PopupGroup_ || event->type() != QEvent::ContextMenu)
    return QObject::eventFilter(watched, event);
  const auto* request = static_cast<QContextMenuEvent*>(event);
  const QAction* item = PopupGroup_->actionAt(request->pos());
  // Separators carry no number; a request on one, or beside the entries, is consumed with nothing
  // opened.
  if (item == nullptr || !item->data().isValid())
    return true;
  const int number = item->data().toInt();
  QMenu* languages = CodeLanguageMenu(number, PopupGroup_);
  PopupGroup_->close();
  languages->exec(request->globalPos());
  // exec blocks until a choice is made or the menu is dismissed; the menu is then freed from the
  // event loop, not in the middle of this event.
  languages->deleteLater();
  return true;
}

void TGroupMenu::RebuildGroupMenu() {
  PopupGroup_->clear();
  const int checked = kb_.CheckedGroupNumber();
  const bool anyChecked = kb_.Catalogue.HasCurrentGroup();
  for (int number = 1; number <= kb_.Catalogue.GroupCount(); ++number) {
    const std::string& name = kb_.Catalogue.Group(number).Name;
    if (name == "-") {
      PopupGroup_->addSeparator();
      continue;
    }
    // Qt shows a doubled ampersand as one: "R&D" is passed as "R&&D", or its D would be taken as a
    // mnemonic.
    QAction* item =
        PopupGroup_->addAction(ui::BytesToText(name).replace(u'&', QStringLiteral("&&")));
    item->setObjectName(QStringLiteral("mnUserItem%1").arg(number));
    item->setData(number);
    item->setCheckable(true);
    if (anyChecked && number == checked) {
      item->setChecked(true);
      QFont bold = item->font();
      bold.setBold(true);
      item->setFont(bold);
    }
    connect(item, &QAction::triggered, this, [this, number] { GroupItemClick(number); });
  }
  ui::AddMnemonics(*PopupGroup_);
}

void TGroupMenu::GroupItemClick(int number) {
  kb_.GroupItemClick(number);
}

// With groups A, "-", B and A current, step 1 goes from 1 over 2 to 3 and opens B. With no current
// group the count starts at 0, so step 1 opens the first real group and step -1 does nothing.
void TGroupMenu::StepGroup(int step) {
  const TGroupCatalogue& catalogue = kb_.Catalogue;
  const int current = catalogue.HasCurrentGroup() ? kb_.CheckedGroupNumber() : 0;
  int number = current + step;
  while (number >= 1 && number <= catalogue.GroupCount() && catalogue.Group(number).Name == "-")
    number += step;
  if (number >= 1 && number <= catalogue.GroupCount() && number != current)
    GroupItemClick(number);
}

void TGroupMenu::PopupUnder(const QWidget& button) {
  QAction* current = nullptr;
  for (QAction* item : PopupGroup_->actions()) {
    if (item->isChecked())
      current = item;
  }
  PopupGroup_->popup(button.mapToGlobal(QPoint(0, button.height())));
  if (current != nullptr)
    PopupGroup_->setActiveAction(current);
}

}  // namespace brindle::app
