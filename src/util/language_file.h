// Language files: the dictionaries of the translation engine, one file per language.
//
// A language file is UTF-8 text, one entry a line (docs/LANGUAGES.md). Lines under "[Texts]"
// (and lines before any section) are text lines "source * target", lines under "[Fonts]"
// font lines "source*target"; empty lines and lines starting with ";" are skipped; "\r",
// "\n", "\t" and "\\" stand for CR, LF, tab and a backslash. Lines are converted to the
// code page and sorted as the engine's bisection requires.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/translate_engine.h"

namespace brindle {

// The separator of a language file's lines.
inline constexpr char kLanguageSeparator = '*';

// The lines of a language file's text, unescaped, converted and sorted, into the
// dictionaries of `engine` (which are replaced).
void ParseLanguageText(std::string_view text, TTranslateEngine& engine);

// Reads the language file at `path` into `engine`; false (and empty dictionaries) when the
// file cannot be read or holds no entry.
bool LoadLanguageFile(const std::string& path, TTranslateEngine& engine);

// The folder of the language files, ending in "/": $BRINDLE_LANG_DIR when set, else "lang/"
// beside the executable when it exists, else "lang/" in the installed program's shipped data
// (InstalledDataFolder).
std::string LanguageFolder();

// The names of the language files (".lng") in `folder`, sorted.
std::vector<std::string> ListLanguageFiles(const std::string& folder);

// Reads the chosen language `fileName` (a name in LanguageFolder(); empty: none) into the
// engine's dictionaries; the engine is switched on by start-up. Returns false when a name
// is given that is not a plain ".lng" file name or a readable language file (the dictionaries are
// then empty).
bool LoadLanguage(const std::string& fileName, TTranslateEngine& engine);

// The language file for the desktop's locale, for a user who has chosen none: the first of
// LC_ALL, LC_MESSAGES and LANG that is set decides; "Chinese.lng" for Chinese ("zh..."),
// "English.lng" for any other language, the C and POSIX locales and none set. (The texts as
// designed stay a choice of the Options menu.)
std::string LanguageFileForLocale();

// Switches the engine on with the separator of the language files; done once at the end of
// start-up, whatever the dictionaries hold.
void ActivateTranslation(TTranslateEngine& engine);

}  // namespace brindle
