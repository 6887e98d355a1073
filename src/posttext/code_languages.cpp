#include "posttext/code_languages.h"

#include <srchilite/langdefmanager.h>
#include <srchilite/langmap.h>
#include <srchilite/languageinfer.h>
#include <srchilite/regexrulefactory.h>
#include <srchilite/settings.h>

#include <map>
#include <mutex>
#include <sstream>

#include "posttext/code_definition.h"
#include "util/files.h"
#include "util/strtools.h"

namespace brindle {

namespace {

// Names people give fenced blocks that the library's own map lacks or reads otherwise
// ("pl" is Perl in posts, Prolog in the library's map of file extensions).
constexpr std::pair<std::string_view, std::string_view> kAliases[] = {
    {"c++", "cpp.lang"},         {"cplusplus", "cpp.lang"},
    {"bash", "sh.lang"},         {"shell", "sh.lang"},
    {"console", "sh.lang"},      {"ksh", "sh.lang"},
    {"ts", "javascript.lang"},   {"typescript", "javascript.lang"},
    {"jsx", "javascript.lang"},  {"tsx", "javascript.lang"},
    {"node", "javascript.lang"}, {"delphi", "pascal.lang"},
    {"pas", "pascal.lang"},      {"objectpascal", "pascal.lang"},
    {"make", "makefile.lang"},   {"mk", "makefile.lang"},
    {"golang", "go.lang"},       {"rs", "rust.lang"},
    {"pl", "perl.lang"},         {"python3", "python.lang"},
    {"py3", "python.lang"},      {"htm", "html.lang"},
    {"xhtml", "html.lang"},      {"svg", "xml.lang"},
    {"c#", "csharp.lang"},       {"mysql", "sql.lang"},
    {"postgresql", "sql.lang"},  {"sqlite", "sql.lang"},
    {"plsql", "sql.lang"},
};

// The languages the post window offers, named as people name them.
constexpr std::pair<std::string_view, std::string_view> kOffered[] = {
    {"C", "c.lang"},       {"C++", "cpp.lang"},       {"C#", "csharp.lang"},
    {"CSS", "css.lang"},   {"Delphi", "pascal.lang"}, {"Go", "go.lang"},
    {"HTML", "html.lang"}, {"Java", "java.lang"},     {"JavaScript", "javascript.lang"},
    {"JSON", "json.lang"}, {"Lua", "lua.lang"},       {"Makefile", "makefile.lang"},
    {"Perl", "perl.lang"}, {"PHP", "php.lang"},       {"Python", "python.lang"},
    {"Ruby", "ruby.lang"}, {"Rust", "rust.lang"},     {"Shell", "sh.lang"},
    {"SQL", "sql.lang"},   {"XML", "xml.lang"},
};

// What the library knows, read once: its data folder and its map of names to definitions.
struct TLibraryLanguages {
  std::string DataFolder;  // ending in "/"
  std::map<std::string, std::string> Files;

  TLibraryLanguages() {
    DataFolder = WithTrailingSlash(srchilite::Settings::retrieveDataDir());
    try {
      srchilite::LangMap map(DataFolder, "lang.map");
      map.open();
      for (const auto& [name, file] : map)
        Files.emplace(name, file);
    } catch (const std::exception&) {
      // No map installed: only the aliases below and the definition files' own names serve.
    }
    for (const auto& [alias, file] : kAliases)
      Files[std::string(alias)] = file;
  }

  bool Installed(const std::string& file) const {
    return !file.empty() && PathExists(DataFolder + file) && !FolderExists(DataFolder + file);
  }
};

const TLibraryLanguages& Library() {
  static const TLibraryLanguages library;
  return library;
}

}  // namespace

std::string LanguageFileOf(std::string_view name) {
  const TLibraryLanguages& library = Library();
  const std::string trimmed = Trim(name);
  for (const std::string& key : {trimmed, LowerAscii(trimmed)}) {
    if (const auto found = library.Files.find(key); found != library.Files.end())
      return library.Installed(found->second) ? found->second : std::string();
  }
  const std::string own = LowerAscii(trimmed) + ".lang";
  if (trimmed.find('/') == std::string::npos && library.Installed(own))
    return own;
  return {};
}

std::string FirstLineLanguage(std::string_view firstLine) {
  std::istringstream line{std::string(firstLine) + "\n"};
  std::string name = srchilite::LanguageInfer().infer(line);
  if (std::string file = LanguageFileOf(name); !file.empty())
    return file;
  // "python3.11" and the like: the name without its version.
  while (!name.empty() && ((name.back() >= '0' && name.back() <= '9') || name.back() == '.'))
    name.pop_back();
  return name.empty() ? std::string() : LanguageFileOf(name);
}

const std::vector<TChoosableLanguage>& ChoosableLanguages() {
  static const std::vector<TChoosableLanguage> languages = [] {
    std::vector<TChoosableLanguage> installed;
    for (const auto& [name, file] : kOffered) {
      if (Library().Installed(std::string(file)))
        installed.push_back({std::string(name), std::string(file)});
    }
    return installed;
  }();
  return languages;
}

std::shared_ptr<const TCodeDefinition> CodeDefinitionOf(const std::string& file) {
  static std::mutex guard;
  static std::map<std::string, std::shared_ptr<const TCodeDefinition>> loaded;
  static srchilite::RegexRuleFactory rules;
  static srchilite::LangDefManager definitions(&rules);
  const std::lock_guard lock(guard);
  if (const auto found = loaded.find(file); found != loaded.end())
    return found->second;
  std::shared_ptr<const TCodeDefinition> definition;
  if (Library().Installed(file)) {
    try {
      definition = std::make_shared<const TCodeDefinition>(
          TCodeDefinition{definitions.getHighlightState(Library().DataFolder, file)});
    } catch (const std::exception&) {
      // A definition the library cannot read leaves its language uncoloured, as an unknown one.
    }
  }
  loaded.emplace(file, definition);
  return definition;
}

}  // namespace brindle
