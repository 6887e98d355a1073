#include "posttext/edit_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brindle {
namespace {

std::string Narrow(std::u16string_view text) {
  return std::string(text.begin(), text.end());
}

TEST(EditCommandsTest, IndentAndOutdent) {
  struct Case {
    std::u16string selection;
    std::u16string indented;
    std::u16string outdented;
  };
  const std::vector<Case> cases = {
      {u"a\nb", u"  a\n  b", u"a\nb"},
      // A final line break is given back one less: the next line joins the last one.
      {u"a\nb\n", u"  a\n  b", u"a\nb"},
      {u"\n\n", u"  \n  ", u"\n"},
      {u"\n", u"  ", u""},
      {u"   three\n one\n\n\tx\n  ", u"     three\n   one\n  \n  \tx\n    ",
       u" three\none\n\n\tx\n"},
      {u"中 文", u"  中 文", u"中 文"},
      {u"", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.indented));
    EXPECT_EQ(IndentLines(c.selection), c.indented);
    EXPECT_EQ(OutdentLines(c.selection), c.outdented);
  }
}

TEST(EditCommandsTest, FindNextGoesOnFromTheSelectionAndStartsOverAfterTheEnd) {
  const std::u16string text = u"abab\nAB x";
  // Nothing selected: from the top, whatever the caret.
  EXPECT_EQ(NextFindPosition(text, u"ab", 7, 0), 0);
  // Each find selects what it found; the next one starts behind it.
  EXPECT_EQ(NextFindPosition(text, u"ab", 0, 2), 2);
  EXPECT_EQ(NextFindPosition(text, u"ab", 2, 2), 5);
  EXPECT_EQ(NextFindPosition(text, u"ab", 5, 2), -1);  // "Find finished!"
  // The selection was emptied: the next search starts at the top again.
  EXPECT_EQ(NextFindPosition(text, u"ab", 5, 0), 0);
  EXPECT_EQ(NextFindPosition(text, u"x", 8, 1), -1);
  EXPECT_EQ(NextFindPosition(text, u"zz", 0, 0), -1);
  EXPECT_EQ(NextFindPosition(u"中文中文", u"文", 1, 1), 3);
}

TEST(EditCommandsTest, FindPreviousGoesBackFromTheSelectionAndStartsOverAtTheEnd) {
  const std::u16string text = u"abab\nAB x";
  // Nothing selected: the last occurrence, whatever the caret.
  EXPECT_EQ(PreviousFindPosition(text, u"ab", 0, 0), 5);
  EXPECT_EQ(PreviousFindPosition(text, u"ab", 5, 2), 2);
  EXPECT_EQ(PreviousFindPosition(text, u"ab", 2, 2), 0);
  EXPECT_EQ(PreviousFindPosition(text, u"ab", 0, 2), -1);  // "Find finished!"
  // Occurrences that overlap: the one that starts just before the selection.
  EXPECT_EQ(PreviousFindPosition(u"aaaa", u"aa", 2, 2), 1);
  EXPECT_EQ(PreviousFindPosition(text, u"zz", 0, 0), -1);
  EXPECT_EQ(PreviousFindPosition(u"", u"a", 0, 0), -1);
}

}  // namespace
}  // namespace brindle
