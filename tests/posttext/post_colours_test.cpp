#include "posttext/post_colours.h"
#include "util/sizes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brindle {
namespace {

// One letter per character for its colour: "." unchanged, "k" keyword, "s" search word,
// "a" answer, "m" attachment marker.
std::string Colours(std::u16string_view text, const std::vector<TDecorationRun>& runs) {
  std::string look(text.size(), '.');
  for (const TDecorationRun& run : runs) {
    static const char kLetters[] = ".ksam";
    look.replace(ToSize(run.Range.Start), ToSize(run.Range.Length), ToSize(run.Range.Length),
                 kLetters[static_cast<int>(run.Colour)]);
  }
  return look;
}

// One letter per character for its underline: "." unchanged, "u" on, "x" off.
std::string Underlines(std::u16string_view text, const std::vector<TDecorationRun>& runs) {
  std::string look(text.size(), '.');
  for (const TDecorationRun& run : runs) {
    static const char kLetters[] = ".ux";
    look.replace(ToSize(run.Range.Start), ToSize(run.Range.Length), ToSize(run.Range.Length),
                 kLetters[static_cast<int>(run.Underline)]);
  }
  return look;
}

TEST(PostColoursTest, KeywordsAreColouredAsWholeWordsOnly) {
  struct Case {
    std::u16string text;
    std::string colours;
  };
  const std::vector<Case> cases = {
      {u"begin end;", "kkkkk.kkk."},
      {u"BEGIN Begin", "kkkkk.kkkkk"},
      {u"end1 ending append _end", "kkk...................."},
      {u"implementation", "kkkkkkkkkkkkkk"},
      {u"often without", "............."},
      {u"x:=nil;if", "...kkk.kk"},
      // GBK characters (one editor character each) are no word characters.
      {u"中end文", ".kkk."},
      // A character the code page lacks travels as a private character: no word character.
      {u"\uF7FFdo\uF780", ".kk."},
      {u"end\nbegin", "kkk.kkkkk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.colours));
    EXPECT_EQ(Colours(c.text, DecorationRuns(c.text, {})), c.colours);
  }
}

TEST(PostColoursTest, KeywordsFollowTheOptionAndTheLengthLimit) {
  TDecorationRequest off;
  off.HighlightKeywords = false;
  EXPECT_TRUE(DecorationRuns(u"begin", off).empty());

  std::u16string longest(kKeywordTextLimit - 1, u' ');
  longest.replace(0, 5, u"begin");
  EXPECT_EQ(Colours(longest, DecorationRuns(longest, {})).substr(0, 6), "kkkkk.");
  std::u16string tooLong = longest + u" ";
  tooLong += u"Accepted Answer";
  const std::string look = Colours(tooLong, DecorationRuns(tooLong, {}));
  EXPECT_EQ(look.substr(0, 6), "......");                          // no keywords
  EXPECT_EQ(look.substr(look.size() - 15), std::string(15, 'a'));  // answers still
}

TEST(PostColoursTest, LaterColoursWin) {
  struct Case {
    std::u16string text;
    std::vector<std::u16string> searchWords;
    std::string colours;
  };
  const std::vector<Case> cases = {
      // A searched keyword is maroon; search words match inside words, any case.
      {u"begin Beginning", {u"begin"}, "sssss.sssss...."},
      {u"often", {u"of"}, "ss..."},
      {u"abab", {u"ab"}, "ssss"},
      {u"aaa", {u"aa"}, "ss."},  // the search goes on behind an occurrence
      // Answer headings win over search words and keywords; a digit before one is no
      // letter; lower case counts.
      {u"1accepted answer", {u"answer"}, ".aaaaaaaaaaaaaaa"},
      {u"Assisted Answers", {}, "................"},
      {u"do Accepted Answer", {u"do"}, "ss.aaaaaaaaaaaaaaa"},
      // Markers win over everything; the run ends at a delimiter.
      {u"[at:\"end.png\"] end", {}, "mmmmmmmmmmmmmm.kkk"},
      {u"[AT:\"begin\"]<end", {u"begin"}, "mmmmmmmmmmmm.kkk"},
      {u"x[at:\"a\" then", {u"a"}, ".mmmmmmm.kkkk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.colours));
    TDecorationRequest request;
    request.SearchWords = c.searchWords;
    EXPECT_EQ(Colours(c.text, DecorationRuns(c.text, request)), c.colours);
  }
}

TEST(PostColoursTest, WebLinksAreUnderlinedAndMarkersNever) {
  const std::u16string text = u"see:http://x.org/a ok [at:\"www.x\"] HTTP://y";
  const std::vector<TDecorationRun> runs = DecorationRuns(text, {});
  EXPECT_EQ(Underlines(text, runs), std::string(4, '.') + std::string(14, 'u') +
                                        std::string(4, '.') + std::string(12, 'x') +
                                        std::string(9, '.'));
}

TEST(PostColoursTest, RunsAreOrderedAndMerged) {
  const std::u16string text = u"end end";
  const std::vector<TDecorationRun> runs = DecorationRuns(text, {});
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].Range, (TTextRange{0, 3}));
  EXPECT_EQ(runs[1].Range, (TTextRange{4, 3}));
  // Two neighbouring keywords of the same look form one run.
  EXPECT_EQ(DecorationRuns(u"end\x01", {}).size(), 1u);
}

TEST(PostColoursTest, AnswerRunsColourOnlyTheAcceptedAnswer) {
  const std::u16string text = u"Accepted Answer Assisted Answer begin";
  EXPECT_EQ(Colours(text, AnswerRuns(text)), std::string(15, 'a') + std::string(22, '.'));
}

TEST(PostColoursTest, FirstAnswerPosition) {
  EXPECT_EQ(FirstAnswerPosition(u"xAccepted Answer\naccepted answer"), 17);
  EXPECT_EQ(FirstAnswerPosition(u"1Accepted Answer"), 1);
  EXPECT_EQ(FirstAnswerPosition(u"Accepted Answers"), -1);
  EXPECT_EQ(FirstAnswerPosition(u""), -1);
}

TEST(PostColoursTest, SearchWordsAreSplitAsTheSearchSplitsThem) {
  EXPECT_EQ(SearchWordsOf("alpha \"two words\" -\"not this\" beta"),
            (std::vector<std::string>{"alpha", "two words", "-not this", "beta"}));
  EXPECT_TRUE(SearchWordsOf("").empty());
  EXPECT_TRUE(SearchWordsOf("   ").empty());
}

TEST(PostColoursTest, KeywordsStayInsideTheRangesGiven) {
  const std::u16string text = u"begin end\nbegin end\n";
  TDecorationRequest request;
  request.KeywordRanges = std::vector<TTextRange>{{10, 10}};
  EXPECT_EQ(Colours(text, DecorationRuns(text, request)), "..........kkkkk.kkk.");
  request.KeywordRanges = std::vector<TTextRange>{};
  EXPECT_EQ(Colours(text, DecorationRuns(text, request)), "....................");
}

}  // namespace
}  // namespace brindle
