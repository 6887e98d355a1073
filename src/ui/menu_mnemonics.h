// Keyboard mnemonics for a menu's entries or a window's captions, added to the texts shown.
#pragma once

#include <QStringList>

class QMenu;

namespace brindle::ui {

// The texts with the mnemonic marker before the letter ChooseMnemonics picks for each; the
// words stay as they are ("&&" stays a shown "&").
QStringList WithMnemonics(const QStringList& texts);

// Underlines one letter of each entry of `menu` so that, while the menu is open, the letter
// chooses the entry. Call it once the menu has all its entries.
void AddMnemonics(QMenu& menu);

}  // namespace brindle::ui
