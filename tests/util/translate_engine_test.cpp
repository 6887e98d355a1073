/*
 * Looks up texts and font names in small in-memory dictionaries and compares the strings that come
 * back. A dictionary line holds a key, the separator '*' and a value; FindEntry bisects the lines
 * ignoring case, so they must be in order, and a miss returns the asked text. TranslateText also
 * obeys Active, and TranslateFormat fills the placeholders after the lookup, the step that
 * FillFormat is tested for alone. The engine tests start from StartedEngine and then set flags
 * such as TrimKeys.
 */
#include "util/translate_engine.h"

#include <gtest/gtest.h>

namespace brindle {
namespace {

// An engine as start-up leaves it, with sorted text and font lines.
TTranslateEngine StartedEngine(std::vector<std::string> texts,
                               std::vector<std::string> fonts = {}) {
  // The lines go in as given and are not sorted here, so a caller that expects hits must list them
  // in key order.
  TTranslateEngine engine;
  engine.Active = true;
  engine.Separator = '*';
  engine.TextDict = std::move(texts);
  engine.FontDict = std::move(fonts);
  return engine;
}

struct TTranslateCase {
  const char* text;
  const char* expected;
};

TEST(TranslateEngine, DefaultModeMatchesTheTextAndOneSpaceIgnoringCase) {
  const TTranslateEngine engine =
      StartedEngine({"Close * Schliessen", "Empty *", "Open * Oeffnen", "Save * Speichern"});
  // "Save" is looked up as "Save " with one space added, which equals the part of "Save *
  // Speichern" before the separator, so " Speichern" is found and loses its leading space.
  const TTranslateCase cases[] = {
      {"Save", "Speichern"},
      {"save", "Speichern"},
      {"SAVE", "Speichern"},
      {"Save ", "Save "},  // its key has two spaces
      {" Save", " Save"},
      {"Sav", "Sav"},
      {"Saves", "Saves"},
      {"Open", "Oeffnen"},
      {"Close", "Schliessen"},
      {"Empty", "Empty"},  // an empty value keeps the text
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(engine.Translate(c.text), c.expected) << "text '" << c.text << "'";
}

TEST(TranslateEngine, ValueLosesOnlyOneLeadingSpace) {
  const TTranslateEngine engine = StartedEngine({"A *  two", "B *x", "C * tail  "});
  // After the separator the first line holds "  two"; one space goes, and the second belongs to
  // the value.
  EXPECT_EQ(engine.Translate("A"), " two");
  EXPECT_EQ(engine.Translate("B"), "x");
  EXPECT_EQ(engine.Translate("C"), "tail  ");
}

TEST(TranslateEngine, TrimModeComparesAndAnswersTrimmed) {
  TTranslateEngine engine = StartedEngine({"  Open   *   Oeffnen  ", "Save*Speichern"});
  engine.TrimKeys = true;
  EXPECT_EQ(engine.Translate("Open"), "Oeffnen");
  EXPECT_EQ(engine.Translate("  save  "), "Speichern");
  EXPECT_EQ(engine.Translate("Sav"), "Sav");
}

TEST(TranslateEngine, LineWithoutSeparatorIsItsOwnKeyAndValue) {
  TTranslateEngine engine = StartedEngine({"Alone"});
  EXPECT_EQ(engine.Translate("Alone"), "Alone");  // default key "Alone " misses
  engine.TrimKeys = true;
  EXPECT_TRUE(engine.FindEntry(engine.TextDict, "alone").Found);
  // The capital A proves the hit: a miss would hand back "alone" just as it was asked.
  EXPECT_EQ(engine.Translate("alone"), "Alone");
}

TEST(TranslateEngine, FindEntryBisectsEveryLineOfALongDictionary) {
  std::vector<std::string> lines;
  // Builds 26 * 26 = 676 lines from "Aa * aA" to "Zz * zZ", already in order, so the Index found
  // must equal the position in the list.
  for (char a = 'A'; a <= 'Z'; ++a) {
    for (char b = 'a'; b <= 'z'; ++b)
      lines.push_back(std::string{a, b} + " * " + std::string{b, a});
  }
  const TTranslateEngine engine = StartedEngine(lines);
  for (size_t i = 0; i < lines.size(); ++i) {
    // Takes the two letters and the space before the separator, such as "Aa ", because FindEntry
    // expects the finished key and adds no space itself.
    const std::string key = lines[i].substr(0, 3);
    const auto entry = engine.FindEntry(engine.TextDict, key);
    ASSERT_TRUE(entry.Found) << key;
    EXPECT_EQ(entry.Index, i);
  }
  EXPECT_FALSE(engine.FindEntry(engine.TextDict, "Zz  ").Found);
  EXPECT_FALSE(engine.FindEntry(engine.TextDict, "0").Found);
  EXPECT_FALSE(engine.FindEntry({}, "Aa ").Found);
}

TEST(TranslateEngine, DictionaryOutOfOrderMissesSilently) {
  const TTranslateEngine engine = StartedEngine({"Zebra * Z", "Apple * A", "Mango * M"});
  // The middle line has the key "Apple ", which is smaller than "Zebra ", so the search moves on
  // to "Mango " and ends without a hit.
  EXPECT_EQ(engine.Translate("Zebra"), "Zebra");  // the bisection turns away from line 0
}

TEST(TranslateEngine, FontsAreLookedUpUnchangedAndAnsweredTrimmed) {
  const TTranslateEngine engine =
      StartedEngine({}, {"Arial* Liberation Sans ", "Tahoma*DejaVu Sans"});
  EXPECT_EQ(engine.TranslateFont("Tahoma"), "DejaVu Sans");
  EXPECT_EQ(engine.TranslateFont("tahoma"), "DejaVu Sans");
  EXPECT_EQ(engine.TranslateFont("Arial"), "Liberation Sans");
  EXPECT_TRUE(engine.HasFont("Tahoma"));
  EXPECT_FALSE(engine.HasFont("Tahoma "));
  EXPECT_EQ(engine.TranslateFont("Verdana"), "Verdana");

  // 'Tahoma * Arial' has the key 'Tahoma ', which a font name never matches.
  const TTranslateEngine spaced = StartedEngine({}, {"Tahoma * Arial"});
  EXPECT_FALSE(spaced.HasFont("Tahoma"));
  EXPECT_EQ(spaced.TranslateFont("Tahoma"), "Tahoma");
}

TEST(TranslateEngine, InactiveEngineLeavesTextsAsTheyAre) {
  TTranslateEngine engine = StartedEngine({"Save * Speichern"});
  engine.Active = false;
  EXPECT_EQ(engine.TranslateText("Save"), "Save");
  // With Active false only the lookup is skipped; the placeholders are still filled.
  EXPECT_EQ(engine.TranslateFormat("Save %d", {"1"}), "Save 1");
  engine.Active = true;
  EXPECT_EQ(engine.TranslateText("Save"), "Speichern");
}

TEST(TranslateEngine, EmptyDictionariesLeaveEveryTextAsDesigned) {
  const TTranslateEngine engine = StartedEngine({});
  for (const char* text : {"Save", "Total %d topics.", "", " "})
    EXPECT_EQ(engine.TranslateText(text), text);
  EXPECT_EQ(engine.TranslateFont("Tahoma"), "Tahoma");
}

TEST(TranslateEngine, FormatIsTheKeyAndIsFilledAfterTranslation) {
  const TTranslateEngine engine =
      StartedEngine({"Current Group: { %s }, Topics: %d  * Group %s has %d posts",
                     "Total %d topics. * %d in all."});
  EXPECT_EQ(engine.TranslateFormat("Total %d topics.", {"42"}), "42 in all.");
  // This text ends in a space and gets one more for its key, so the dictionary line needs two
  // spaces before '*'.
  EXPECT_EQ(engine.TranslateFormat("Current Group: { %s }, Topics: %d ", {"Tips", "7"}),
            "Group Tips has 7 posts");
  // A text that is not in the dictionary is filled as it is.
  EXPECT_EQ(engine.TranslateFormat("Total %d posts.", {"3"}), "Total 3 posts.");
}

TEST(FillFormat, PlaceholdersTakeTheArgumentsInOrder) {
  // Brace initialisation of the array keeps the list behind each args member alive as long as
  // cases, so the loop below can still read them.
  const struct {
    const char* format;
    std::initializer_list<std::string_view> args;
    const char* expected;
  } cases[] = {
      {"%d/%d", {"1", "2"}, "1/2"},
      {"%s and %s", {"a"}, "a and "},  // missing arguments fill nothing
      {"100%% of %d", {"5"}, "100% of 5"},
      {"50% off %x", {"y"}, "50% off %x"},  // other % sequences stay
      {"ends with %", {}, "ends with %"},
      {"%s", {"%d"}, "%d"},  // an argument is not read again
      {"none", {"x"}, "none"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FillFormat(c.format, c.args), c.expected) << c.format;
}

}  // namespace
}  // namespace brindle
