/*
 * Gathers the two language choices of a post into one TCodeChoice, with the post's own left empty
 * when the group has no folder.
 */
#include "posttext/code_choice.h"

#include "catalogue/post_store.h"

namespace brindle {

TCodeChoice CodeChoiceOf(const TShownGroup& group, const std::string& name) {
  return {group.Folder.empty() ? std::string() : TPostStore::CodeLanguageOf(group.Folder, name),
          group.CodeLanguage};
}

TCodeChoice CodeChoiceOf(const TGroupCatalogue& catalogue, const std::string& name) {
  return CodeChoiceOf(CurrentShownGroup(catalogue), name);
}

}  // namespace brindle
