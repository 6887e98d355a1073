// The group a shown post belongs to, whichever group is current: its folder, which keeps the
// post's "Colour as" choice (CodeLanguages.ini) and its attachments (Attach/), and the group's
// code language.
#pragma once

#include <string>

namespace brindle {

class TGroupCatalogue;

struct TShownGroup {
  std::string Folder;        // ending in "/"; "" for none
  std::string CodeLanguage;  // the group's CodeLanguage
};

// The current group's ("" both when no group is current).
TShownGroup CurrentShownGroup(const TGroupCatalogue& catalogue);
// Group `number`'s, its posts kept in `folder`; the language "" for a number out of range.
TShownGroup ShownGroupOf(const TGroupCatalogue& catalogue, int number, std::string folder);

}  // namespace brindle
