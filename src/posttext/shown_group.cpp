/*
 * Pairs a group's folder with its code language, read from the catalogue.
 */
#include "posttext/shown_group.h"

#include <utility>

#include "catalogue/group_catalogue.h"

namespace brindle {

TShownGroup CurrentShownGroup(const TGroupCatalogue& catalogue) {
  if (!catalogue.HasCurrentGroup())
    return {};
  return ShownGroupOf(catalogue, catalogue.CurrentGroup(), catalogue.GroupFolder());
}

TShownGroup ShownGroupOf(const TGroupCatalogue& catalogue, int number, std::string folder) {
  TShownGroup group{std::move(folder), {}};
  // Group numbers start at 1, so 0 or GroupCount() + 1 skips the lookup and still keeps the
  // folder.
  if (number >= 1 && number <= catalogue.GroupCount())
    group.CodeLanguage = catalogue.Group(number).CodeLanguage;
  return group;
}

}  // namespace brindle
