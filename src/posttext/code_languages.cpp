#include "posttext/code_languages.h"

#include <stdexcept>

#include "util/program_folder.h"
#include "util/shared_library.h"

namespace brindle {

const TCodeLibrary* CodeLibrary() {
  static const TCodeLibrary* const library = []() -> const TCodeLibrary* {
    try {
      const TSharedLibrary module(ExecutableFolder() + "../lib/brindle/modules/" +
                                  kCodeLibraryModule);
      TCodeLibraryEntry entry = nullptr;
      module.Resolve(entry, kCodeLibraryEntry);
      return entry();
    } catch (const std::runtime_error&) {
      // No module beside the program (or it cannot be loaded): no code is coloured.
      return nullptr;
    }
  }();
  return library;
}

std::string LanguageFileOf(std::string_view name) {
  const TCodeLibrary* library = CodeLibrary();
  return library == nullptr ? std::string() : library->LanguageFileOf(name);
}

std::string FirstLineLanguage(TEditorText firstLine) {
  const TCodeLibrary* library = CodeLibrary();
  return library == nullptr ? std::string() : library->FirstLineLanguage(firstLine);
}

const std::vector<TChoosableLanguage>& ChoosableLanguages() {
  static const std::vector<TChoosableLanguage> languages = [] {
    const TCodeLibrary* library = CodeLibrary();
    return library == nullptr ? std::vector<TChoosableLanguage>() : library->ChoosableLanguages();
  }();
  return languages;
}

}  // namespace brindle
