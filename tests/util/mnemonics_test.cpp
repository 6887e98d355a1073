#include "util/mnemonics.h"

#include <gtest/gtest.h>

namespace brindle {
namespace {

TEST(ChooseMnemonics, WordStartsFirstEachLetterOnce) {
  // The "File " menu of the main window.
  const std::vector<std::string> file = {"Import",
                                         "Add a new group",
                                         "Delete this group",
                                         "Park this group",
                                         "Check Duplicate Posts",
                                         "Forum User Settings",
                                         "Upload This Group",
                                         "Update Sharing Group",
                                         "Quit"};
  EXPECT_EQ(ChooseMnemonics(file), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 7, 0}));
}

TEST(ChooseMnemonics, FallsBackToAnyLetterThenToNone) {
  const std::vector<std::string> texts = {"View", "Visit",          "vv",           "V1",  "",
                                          "1 2",  "打开对应的网页", "Save & Close", "Edit"};
  // "View" V; "Visit" no free word start, first free letter i; "vv" none; "V1" none;
  // no letters at all; a text with its own "&"; "Edit" E.
  EXPECT_EQ(ChooseMnemonics(texts), (std::vector<int>{0, 1, -1, -1, -1, -1, -1, -1, 0}));
}

TEST(ChooseMnemonics, DoubledAmpersandIsAShownAmpersand) {
  // Group names shown in a menu have their "&" doubled; "&&x" is no word start.
  EXPECT_EQ(ChooseMnemonics({"Tips && Tricks", "&&ampersand", "T&&", "Q&A"}),
            (std::vector<int>{0, 2, -1, -1}));
}

TEST(ChooseMnemonics, LettersAreComparedWithoutCase) {
  EXPECT_EQ(ChooseMnemonics({"about", "Apple pie"}), (std::vector<int>{0, 6}));
}

}  // namespace
}  // namespace brindle
