/*
 * Picks one ASCII letter for each menu text in a single pass over the texts, so an earlier entry
 * has first claim on a letter and a later one works around it.
 */
#include "util/mnemonics.h"

#include <array>

namespace brindle {
namespace {

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

size_t LetterIndex(char c) {
  // Setting bit 0x20 folds upper case to lower: 'C' (0x43) becomes 'c' and gives 2. Only an ASCII
  // letter stays within 0..25.
  return static_cast<size_t>((c | 0x20) - 'a');
}

// True when the text marks its own mnemonic: an "&" not doubled ("&&" shows one "&").
bool HasOwnMnemonic(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&')
      continue;
    if (i + 1 < text.size() && text[i + 1] == '&')
      ++i;
    else
      return true;
  }
  return false;
}

}  // namespace

std::vector<int> ChooseMnemonics(const std::vector<std::string>& texts) {
  std::array<bool, 26> used{};
  std::vector<int> chosen(texts.size(), -1);
  for (size_t entry = 0; entry < texts.size(); ++entry) {
    const std::string& text = texts[entry];
    if (HasOwnMnemonic(text))
      continue;
    // Fallback inside a word: after "Open" has taken O, "Options" finds its O used and gets the p
    // at index 1.
    int anyFree = -1;
    for (size_t i = 0; i < text.size() && chosen[entry] < 0; ++i) {
      if (text[i] == '&')
        ++i;  // "&&": one shown "&"
      if (i >= text.size() || !IsAsciiLetter(text[i]) || used[LetterIndex(text[i])])
        continue;
      const bool wordStart = i == 0 || text[i - 1] == ' ';
      if (wordStart) {
        chosen[entry] = static_cast<int>(i);
      } else if (anyFree < 0) {
        anyFree = static_cast<int>(i);
      }
    }
    if (chosen[entry] < 0)
      chosen[entry] = anyFree;
    if (chosen[entry] >= 0)
      used[LetterIndex(text[static_cast<size_t>(chosen[entry])])] = true;
  }
  return chosen;
}

}  // namespace brindle
