/*
 * Checks how language text is turned into the dictionaries of a TTranslateEngine and how lookups
 * answer from them. Most tests go through Parsed, which parses inline text and then activates the
 * engine; the last one works on files in a temporary folder that an environment variable points
 * to.
 */
#include "util/language_file.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/temp_dir.h"
#include "util/codepage.h"
#include "util/files.h"

namespace brindle {
namespace {

TTranslateEngine Parsed(std::string_view text) {
  TTranslateEngine engine;
  ParseLanguageText(text, engine);
  ActivateTranslation(engine);
  return engine;
}

TEST(LanguageFile, LinesAreSortedSoThatEveryEntryIsFound) {
  const TTranslateEngine engine = Parsed(
      "; a comment\r\n"
      "Zebra * Z\r\n"
      "apple * a\r\n"
      "\r\n"
      "Mango * m\n"
      "banana * b\n");
  ASSERT_EQ(engine.TextDict.size(), 4u);
  // Byte order would put "Mango" in front; "apple" first shows a sort without case, in line with
  // the lookups below.
  EXPECT_EQ(engine.TextDict.front(), "apple * a");
  for (const char* text : {"Zebra", "APPLE", "mango", "Banana"})
    EXPECT_NE(engine.TranslateText(text), text) << text;
}

TEST(LanguageFile, SectionsChooseTheDictionary) {
  const TTranslateEngine engine = Parsed(
      "\xEF\xBB\xBF"  // a byte-order mark is skipped
      "Open * Oeffnen\n"
      "[Fonts]\n"
      "Tahoma*Arial\n"
      "[texts]\n"
      "Save * Speichern\n");
  // Open stands before the first header and Save under [texts], yet both land in the text
  // dictionary.
  EXPECT_EQ(engine.TextDict.size(), 2u);
  EXPECT_EQ(engine.TranslateText("Open"), "Oeffnen");
  EXPECT_EQ(engine.TranslateFont("Tahoma"), "Arial");
  EXPECT_EQ(engine.TranslateText("Save"), "Speichern");
}

TEST(LanguageFile, EscapesStandForLineBreaksAndTheBackslash) {
  const TTranslateEngine engine = Parsed(
      "Move this post to the trash?\\r\\n%s * Trash it?\\r\\n%s\n"
      "C:\\\\x * back\\slash\n");
  // The parsed key holds a real CR LF where the file has a backslash and a letter for each, so the
  // program's own text matches it.
  EXPECT_EQ(engine.TranslateFormat("Move this post to the trash?\r\n%s", {"a.txt"}),
            "Trash it?\r\na.txt");
  EXPECT_EQ(engine.TranslateText("C:\\x"), "back\\slash");
}

TEST(LanguageFile, UtfEightLinesBecomeCodePageBytes) {
  const TTranslateEngine engine = Parsed("Find * \xE6\x9F\xA5\xE6\x89\xBE\n");  // 查找
  EXPECT_EQ(engine.TranslateText("Find"), FromUtf8("\xE6\x9F\xA5\xE6\x89\xBE"));
  EXPECT_EQ(ToUtf8(engine.TranslateText("Find")), "\xE6\x9F\xA5\xE6\x89\xBE");
}

TEST(LanguageFile, LoadingChoosesOnlyPlainNamesInTheLanguageFolder) {
  test::TTempDir dir;
  const std::string folder = WithTrailingSlash(dir.Path());
  WriteFileStr("Save * Speichern\r\n", folder + "German.lng");
  WriteFileStr("not a language file", folder + "notes.txt");
  // The variable belongs to the whole process, so it is unset at the end to keep it from other
  // tests.
  setenv("BRINDLE_LANG_DIR", folder.c_str(), 1);

  EXPECT_EQ(LanguageFolder(), folder);
  EXPECT_EQ(ListLanguageFiles(folder), std::vector<std::string>{"German.lng"});

  TTranslateEngine engine;
  EXPECT_TRUE(LoadLanguage("German.lng", engine));
  EXPECT_EQ(engine.TextDict.size(), 1u);
  EXPECT_TRUE(LoadLanguage("", engine));  // no language: empty dictionaries
  EXPECT_TRUE(engine.TextDict.empty());
  for (const char* bad : {"Missing.lng", "../German.lng", "sub/German.lng", "..", "notes.txt"}) {
    // Filled beforehand to show that a refused name empties the dictionary instead of leaving the
    // previous language in place.
    engine.TextDict = {"x"};
    EXPECT_FALSE(LoadLanguage(bad, engine)) << bad;
    EXPECT_TRUE(engine.TextDict.empty()) << bad;
  }
  unsetenv("BRINDLE_LANG_DIR");
}

}  // namespace
}  // namespace brindle
