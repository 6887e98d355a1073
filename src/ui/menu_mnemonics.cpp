/*
 * Puts "&" markers into a set of texts chosen together, so that ChooseMnemonics sees all of a
 * menu's entries at once.
 */
#include "ui/menu_mnemonics.h"

#include <QAction>
#include <QMenu>
#include <string>
#include <vector>

#include "util/mnemonics.h"

namespace brindle::ui {

QStringList WithMnemonics(const QStringList& texts) {
  std::vector<std::string> bytes;
  for (const QString& text : texts)
    bytes.push_back(text.toStdString());  // UTF-8: ASCII letters keep their bytes
  const std::vector<int> chosen = ChooseMnemonics(bytes);
  QStringList marked = texts;
  for (qsizetype i = 0; i < marked.size(); ++i) {
    const int byte = chosen[static_cast<size_t>(i)];
    // The choice is a UTF-8 byte offset, while QString counts UTF-16 units. For "Öffnen" and byte
    // 2, the prefix "Ö" has size 1, giving "Ö&ffnen". A negative value leaves the text unmarked.
    if (byte >= 0)
      marked[i].insert(
          QString::fromStdString(bytes[static_cast<size_t>(i)].substr(0, static_cast<size_t>(byte)))
              .size(),
          u'&');
  }
  return marked;
}

void AddMnemonics(QMenu& menu) {
  QList<QAction*> entries;
  QStringList texts;
  for (QAction* action : menu.actions()) {
    if (action->isSeparator() || action->text().isEmpty())
      continue;
    // Both lists grow together, so an index in one fits the other despite skipped entries.
    entries << action;
    texts << action->text();
  }
  const QStringList marked = WithMnemonics(texts);
  for (qsizetype i = 0; i < entries.size(); ++i)
    entries[i]->setText(marked[i]);
}

}  // namespace brindle::ui
