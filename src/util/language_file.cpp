#include "util/language_file.h"

#include <algorithm>
#include <cstdlib>

#include "util/codepage.h"
#include "util/files.h"
#include "util/program_folder.h"
#include "util/strtools.h"

namespace brindle {
namespace {

std::string Unescape(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\\' || i + 1 == line.size()) {
      out += line[i];
      continue;
    }
    switch (line[i + 1]) {
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        out += line[i];
        // This skips the ++i below, so the next character is copied on its own turn: "\q" stays
        // "\q".
        continue;  // not an escape: the backslash stays
    }
    ++i;
  }
  return out;
}

void SortByKey(std::vector<std::string>& dict, const TTranslateEngine& engine) {
  std::stable_sort(dict.begin(), dict.end(), [&engine](const std::string& a, const std::string& b) {
    return CompareStrings(engine.KeyPart(a), engine.KeyPart(b), false) < 0;
  });
}

}  // namespace

void ParseLanguageText(std::string_view text, TTranslateEngine& engine) {
  engine.TextDict.clear();
  engine.FontDict.clear();
  std::vector<std::string>* dict = &engine.TextDict;
  // With the mark left on, a "[Texts]" or "[Fonts]" in the first line would be taken for an entry.
  if (text.starts_with("\xEF\xBB\xBF"))
    text.remove_prefix(3);
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r'))
      line.remove_suffix(1);
    if (line.empty() || line.front() == ';')
      continue;
    if (EqualNoCase(TrimView(line), "[Texts]")) {
      dict = &engine.TextDict;
    } else if (EqualNoCase(TrimView(line), "[Fonts]")) {
      dict = &engine.FontDict;
    } else {
      // Unescaped while still UTF-8, where a backslash byte is never part of a longer character,
      // as it can be in a double-byte code page. The line is already split off, so an escaped "\n"
      // cannot break it.
      dict->push_back(FromUtf8(Unescape(line)));
    }
  }
  // Sorted with the files' separator, the one lookups use once translation is on.
  TTranslateEngine sorter;
  sorter.Separator = kLanguageSeparator;
  SortByKey(engine.TextDict, sorter);
  SortByKey(engine.FontDict, sorter);
}

bool LoadLanguageFile(const std::string& path, TTranslateEngine& engine) {
  ParseLanguageText(ReadFileStr(path), engine);
  return !engine.TextDict.empty() || !engine.FontDict.empty();
}

std::string LanguageFileForLocale() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0')
      continue;
    // The C and POSIX locales (a fresh system without LANG) are not Chinese either.
    return std::string_view(value).starts_with("zh") ? "Chinese.lng" : "English.lng";
  }
  return "English.lng";
}

std::string LanguageFolder() {
  const char* dir = std::getenv("BRINDLE_LANG_DIR");
  // An empty variable counts as unset; a set one is used without checking that the folder exists.
  if (dir != nullptr && *dir != '\0')
    return WithTrailingSlash(dir);
  const std::string exe = ExecutableFolder();
  if (FolderExists(exe + "lang"))
    return exe + "lang/";
  const std::string shipped = InstalledDataFolder();
  return (shipped.empty() ? exe : shipped) + "lang/";
}

std::vector<std::string> ListLanguageFiles(const std::string& folder) {
  std::vector<std::string> names;
  // The read-only bit lets write-protected files through; hidden files and folders carry bits
  // outside this mask.
  FindFiles(WithTrailingSlash(folder) + "*.lng", kFileNormal | kFileReadOnly,
            [&names](const std::string&, const TFileEntry& entry) {
              names.push_back(entry.name);
              return true;
            });
  std::sort(names.begin(), names.end());
  return names;
}

bool LoadLanguage(const std::string& fileName, TTranslateEngine& engine) {
  engine.TextDict.clear();
  engine.FontDict.clear();
  if (fileName.empty())
    return true;
  // A separator could lead out of the language folder. The dictionaries were emptied above, so a
  // refusal leaves nothing of the previous language.
  if (fileName.find('/') != std::string::npos || fileName.find('\\') != std::string::npos ||
      !fileName.ends_with(".lng"))
    return false;
  return LoadLanguageFile(LanguageFolder() + fileName, engine);
}

void ActivateTranslation(TTranslateEngine& engine) {
  engine.Active = true;
  engine.Separator = kLanguageSeparator;
}

}  // namespace brindle
