#include "posttext/code_choice.h"

#include <utility>

#include "catalogue/group_catalogue.h"
#include "catalogue/post_store.h"

namespace brindle {

TCodeGroup CurrentCodeGroup(const TGroupCatalogue& catalogue) {
  if (!catalogue.HasCurrentGroup())
    return {};
  return CodeGroupOf(catalogue, catalogue.CurrentGroup(), catalogue.GroupFolder());
}

TCodeGroup CodeGroupOf(const TGroupCatalogue& catalogue, int number, std::string folder) {
  TCodeGroup group{std::move(folder), {}};
  if (number >= 1 && number <= catalogue.GroupCount())
    group.Language = catalogue.Group(number).CodeLanguage;
  return group;
}

TCodeChoice CodeChoiceOf(const TCodeGroup& group, const std::string& name) {
  return {group.Folder.empty() ? std::string() : TPostStore::CodeLanguageOf(group.Folder, name),
          group.Language};
}

TCodeChoice CodeChoiceOf(const TGroupCatalogue& catalogue, const std::string& name) {
  return CodeChoiceOf(CurrentCodeGroup(catalogue), name);
}

}  // namespace brindle
