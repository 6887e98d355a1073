#include "posttext/code_languages.h"

#include <atomic>
#include <filesystem>
#include <stdexcept>

#include "util/frontend.h"
#include "util/program_folder.h"
#include "util/shared_library.h"

namespace brindle {
namespace {

// Why loading the module failed: written once, by the load, before `loadFailed` is set.
std::string loadProblem;
std::atomic<bool> loadFailed{false};
std::atomic<bool> problemTold{false};

}  // namespace

const TCodeLibrary* CodeLibrary() {
  static const TCodeLibrary* const library = []() -> const TCodeLibrary* {
    try {
      // Named without "bin/../", as the user reads it when it cannot be loaded.
      const std::filesystem::path path =
          std::filesystem::path(ExecutableFolder() + "../lib/brindle/modules/" + kCodeLibraryModule)
              .lexically_normal();
      const TSharedLibrary module(path.string());
      TCodeLibraryEntry entry = nullptr;
      module.Resolve(entry, kCodeLibraryEntry);
      return entry();
    } catch (const std::runtime_error& error) {
      // No module beside the program (or it cannot be loaded): no code is coloured, and the
      // user hears why once (CodeLibraryProblemToTell).
      loadProblem = error.what();
      loadFailed.store(true, std::memory_order_release);
      return nullptr;
    }
  }();
  return library;
}

std::string CodeLibraryProblemToTell() {
  if (!loadFailed.load(std::memory_order_acquire) || problemTold.exchange(true))
    return {};
  return loadProblem;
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

std::string CodeColouringProblemStatus(TFrontEnd& frontEnd) {
  const std::string problem = CodeLibraryProblemToTell();
  return problem.empty() ? problem
                         : frontEnd.TrFormat("Code is shown without colours: %s", {problem});
}

}  // namespace brindle
