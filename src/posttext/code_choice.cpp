#include "posttext/code_choice.h"

#include "catalogue/group_catalogue.h"
#include "catalogue/post_store.h"

namespace brindle {

std::string CurrentGroupCodeLanguage(const TGroupCatalogue& catalogue) {
  const int group = catalogue.CurrentGroup();
  if (!catalogue.HasCurrentGroup() || group < 1 || group > catalogue.GroupCount())
    return {};
  return catalogue.Group(group).CodeLanguage;
}

TCodeChoice CodeChoiceOf(const TGroupCatalogue& catalogue, const std::string& name) {
  return {TPostStore::CodeLanguageOf(catalogue.GroupFolder(), name),
          CurrentGroupCodeLanguage(catalogue)};
}

}  // namespace brindle
