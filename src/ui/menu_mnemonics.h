// Keyboard mnemonics for a menu's entries, added to the texts it shows.
#pragma once

class QMenu;

namespace brindle::ui {

// Underlines one letter of each entry of `menu` (ChooseMnemonics) so that, while the menu is
// open, the letter chooses the entry. The entry texts keep their words; only the mnemonic
// marker is added. Call it once the menu has all its entries.
void AddMnemonics(QMenu& menu);

}  // namespace brindle::ui
