// Keyboard mnemonics for the entries of one menu.
#pragma once

#include <string>
#include <vector>

namespace brindle {

// For each entry text, the byte index of the letter that chooses it while the menu is open,
// or -1. Only ASCII letters are chosen, each letter (either case) once per menu, in the order
// of the texts: the first free letter that begins a word, else the first free letter. A text
// that holds a single "&" keeps its own mnemonic and gets none; "&&" is a shown "&".
std::vector<int> ChooseMnemonics(const std::vector<std::string>& texts);

}  // namespace brindle
