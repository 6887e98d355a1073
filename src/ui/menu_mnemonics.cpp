#include "ui/menu_mnemonics.h"

#include <QAction>
#include <QMenu>
#include <string>
#include <vector>

#include "util/mnemonics.h"

namespace brindle::ui {

void AddMnemonics(QMenu& menu) {
  QList<QAction*> entries;
  std::vector<std::string> texts;
  for (QAction* action : menu.actions()) {
    if (action->isSeparator() || action->text().isEmpty())
      continue;
    entries << action;
    texts.push_back(action->text().toStdString());  // UTF-8: ASCII letters keep their bytes
  }
  const std::vector<int> chosen = ChooseMnemonics(texts);
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const int byte = chosen[static_cast<size_t>(i)];
    if (byte < 0)
      continue;
    QString text = entries[i]->text();
    text.insert(QString::fromStdString(texts[static_cast<size_t>(i)].substr(0, byte)).size(), u'&');
    entries[i]->setText(text);
  }
}

}  // namespace brindle::ui
