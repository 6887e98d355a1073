/*
 * These tests check how a post's text is split into code and prose and which element each
 * character of the code gets. A test builds editor text, derives a TCodeSetup from it and a
 * TCodeChoice with CodeSetupOf, turns the spans of CodeSpansOf into one element per character, and
 * then looks up words in that array. Other tests call DelphiRangesOf, drive TCodeColourer line by
 * line with a carried state, or look up definition names directly. The setup must come from the
 * same text the spans are asked for.
 */
#include "posttext/code_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "posttext/code_languages.h"

namespace brindle {
namespace {

// Takes ASCII only: the tests count positions in the narrow string and use them as positions in
// the result.
std::u16string Editor(std::string_view ascii) {
  return AsciiToEditorText(ascii);
}

// The element of every character of `text`; Plain where no span is.
std::vector<TCodeElement> ElementsOf(TEditorText text, const TCodeSetup& setup) {
  // Starting from Plain lets the tests check text that no span covers in the same way as coloured
  // text.
  std::vector<TCodeElement> elements(text.size(), TCodeElement::Plain);
  for (const TTextCodeSpan& span : CodeSpansOf(text, setup)) {
    // A span's range counts from the start of the whole text, not of its line, so it indexes the
    // array directly. Should two spans overlap, the later one would win.
    for (int i = 0; i < span.Range.Length; ++i)
      elements[static_cast<size_t>(span.Range.Start + i)] = span.Element;
  }
  return elements;
}

// No test expects this value, so a needle that is missing or only partly coloured fails the
// comparison instead of passing as some element.
constexpr TCodeElement kMixed = static_cast<TCodeElement>(255);

// The one element all characters of the first `needle` at or after `from` have; kMixed when
// they differ or the needle is not there.
TCodeElement ElementOf(const std::u16string& text, const std::vector<TCodeElement>& elements,
                       std::string_view needle, size_t from = 0) {
  // `elements` must be the array made from this same `text`. A `from` of npos, as a failed find by
  // the caller gives, finds nothing here either and ends in kMixed.
  const size_t at = text.find(Editor(needle), from);
  if (at == std::u16string::npos)
    return kMixed;
  // The narrow needle's size serves as its length in editor text, which holds because needles are
  // ASCII.
  for (size_t i = at; i < at + needle.size(); ++i) {
    if (elements[i] != elements[at])
      return kMixed;
  }
  return elements[at];
}

// The four needles must stand verbatim in `code`, with their quotes or comment marks. The first
// occurrence after the opening fence is the one tested, so a number such as "7" must not turn up
// earlier in the block in another role.
struct TLanguageCase {
  std::string fence;    // the name after the fence
  std::string code;     // the block's lines
  std::string keyword;  // a keyword in them
  std::string string;   // a string literal
  std::string comment;  // a comment
  std::string number;   // a number
};

// Adds nothing to the base; TEST_P needs a named fixture that carries the parameter.
class CodeLanguagesTest : public testing::TestWithParam<TLanguageCase> {};

TEST_P(CodeLanguagesTest, ElementsInsideAFencedBlockAreColouredAndProseOutsideIsNot) {
  const TLanguageCase& c = GetParam();
  // Holds words that are keywords in many of the languages, and two numbers, so colouring that
  // leaks out of the block shows up.
  const std::string prose = "Prose: while of return 42 7.";
  const std::u16string text =
      Editor(prose + "\n```" + c.fence + "\n" + c.code + "\n```\nMore " + prose + "\n");
  const TCodeSetup setup = CodeSetupOf(text, {});
  // With no fence recognised, the checks below would say nothing about blocks, so the test stops
  // here.
  ASSERT_TRUE(setup.Fenced);
  // A fence name without a definition would make each lookup below fail; stopping here names the
  // real cause.
  ASSERT_FALSE(LanguageFileOf(c.fence).empty()) << c.fence;
  const std::vector<TCodeElement> elements = ElementsOf(text, setup);
  // Lookups start at the opening fence because the prose before it also holds "return", "42" and
  // "7", which would be found first and are Plain.
  const size_t block = text.find(u"```");
  EXPECT_EQ(ElementOf(text, elements, c.keyword, block), TCodeElement::Keyword) << c.fence;
  EXPECT_EQ(ElementOf(text, elements, c.string, block), TCodeElement::String) << c.fence;
  EXPECT_EQ(ElementOf(text, elements, c.comment, block), TCodeElement::Comment) << c.fence;
  EXPECT_EQ(ElementOf(text, elements, c.number, block), TCodeElement::Number) << c.fence;
  // The prose before and after the block is no code, words of the language among it.
  for (const size_t from : {size_t{0}, text.rfind(u"More")}) {
    for (const char* outside : {"while", "of", "return", "42", "7"})
      EXPECT_EQ(ElementOf(text, elements, outside, from), TCodeElement::Plain)
          << c.fence << ": " << outside;
  }
}

// Each row becomes a test of its own. Aliases of one language, such as "cpp" and "c++", have
// separate rows, so the name lookup is exercised along with the colouring.
INSTANTIATE_TEST_SUITE_P(
    Languages, CodeLanguagesTest,
    testing::Values(
        TLanguageCase{"c", "int main(void) { return 42; } /* done */ char *s = \"hi\";", "return",
                      "\"hi\"", "/* done */", "42"},
        TLanguageCase{"cpp", "struct S { const int n = 7; }; // note\nauto s = \"x\";", "struct",
                      "\"x\"", "// note", "7"},
        TLanguageCase{"c++", "using T = int; // alias\nconst char* p = \"y\"; int k = 12;", "using",
                      "\"y\"", "// alias", "12"},
        TLanguageCase{"cs", "public class A { int x = 5; } // c\nstring s = \"z\";", "public",
                      "\"z\"", "// c", "5"},
        TLanguageCase{"java", "public static void main() { int n = 3; } // j\nString s = \"w\";",
                      "static", "\"w\"", "// j", "3"},
        TLanguageCase{"js", "function f() { return 9; } // js\nlet s = 'q';", "function", "'q'",
                      "// js", "9"},
        TLanguageCase{"ts", "const n = 11; // ts\nlet s = \"t\";", "const", "\"t\"", "// ts", "11"},
        TLanguageCase{"python", "def f():\n    return 8  # py\ns = 'p'", "def", "'p'", "# py", "8"},
        TLanguageCase{"bash", "if [ -f x ]; then echo \"b\"; fi # sh\nn=17", "then", "\"b\"",
                      "# sh", "17"},
        TLanguageCase{"sql", "SELECT name FROM t WHERE id = 23 -- q\nAND s = 'v';", "SELECT", "'v'",
                      "-- q", "23"},
        TLanguageCase{"php", "<?php\nfunction f() { return 31; } // p\n$s = \"h\";", "function",
                      "\"h\"", "// p", "31"},
        TLanguageCase{"go", "func main() { x := 19 } // g\nvar s = \"go\"", "func", "\"go\"",
                      "// g", "19"},
        TLanguageCase{"rust", "fn main() { let x = 29; } // r\nlet s = \"rs\";", "fn", "\"rs\"",
                      "// r", "29"},
        TLanguageCase{"delphi", "begin\n  x := 37; { d }\n  s := 'dp';\nend;", "begin", "'dp'",
                      "{ d }", "37"},
        TLanguageCase{"perl", "my $x = 41; # pl\nprint \"pe\";", "my", "\"pe\"", "# pl", "41"},
        TLanguageCase{"ruby", "def f\n  return 43 # rb\nend\ns = 'ru'", "def", "'ru'", "# rb",
                      "43"},
        TLanguageCase{"lua", "local x = 47 -- l\nlocal s = \"lu\"", "local", "\"lu\"", "-- l",
                      "47"},
        TLanguageCase{"scala", "object A { val n = 59 } // s\nval s = \"sc\"", "val", "\"sc\"",
                      "// s", "59"}));

// The language comes from the first line alone, as the choice is empty. Because it is known, no
// range is left for the Delphi keywords.
TEST(CodeLinesTest, ShebangLineColoursThePostAsItsLanguage) {
  const std::u16string text = Editor("#!/bin/sh\nif [ -n \"$1\" ]; then echo 5; fi # x\n");
  const TCodeSetup setup = CodeSetupOf(text, {});
  EXPECT_FALSE(setup.Fenced);
  EXPECT_EQ(setup.Language, "sh.lang");
  const std::vector<TCodeElement> elements = ElementsOf(text, setup);
  EXPECT_EQ(ElementOf(text, elements, "then"), TCodeElement::Keyword);
  EXPECT_EQ(ElementOf(text, elements, "# x"), TCodeElement::Comment);
  EXPECT_TRUE(DelphiRangesOf(text, setup).empty());
}

// The choice holds the post's own language first and the group's second. "none" from the post sets
// NotCode, while "none" from the group merely gives no language. An unknown name from the post
// still counts as its choice: "no-such-language" with group "cpp" gives an empty language, not
// cpp.lang.
TEST(CodeLinesTest, TheLanguageIsThePostsChoiceElseItsFirstLineElseTheGroups) {
  const std::u16string prose = Editor("int x = 1;\n");
  const std::u16string shebang = Editor("#!/usr/bin/env python3\nx = 1\n");
  struct Case {
    std::u16string text;
    TCodeChoice choice;
    std::string language;
    bool notCode;
  };
  const std::vector<Case> cases = {
      {prose, {}, "", false},
      {prose, {"", "C++"}, "cpp.lang", false},
      {prose, {"", "none"}, "", false},
      {prose, {"python", "cpp"}, "python.lang", false},
      {prose, {"none", "cpp"}, "", true},
      {shebang, {}, "python.lang", false},
      {shebang, {"", "cpp"}, "python.lang", false},
      {shebang, {"sql", "cpp"}, "sql.lang", false},
      {prose, {"no-such-language", "cpp"}, "", false},
  };
  for (const Case& c : cases) {
    const TCodeSetup setup = CodeSetupOf(c.text, c.choice);
    EXPECT_EQ(setup.Language, c.language) << c.choice.Post << "/" << c.choice.Group;
    EXPECT_EQ(setup.NotCode, c.notCode) << c.choice.Post << "/" << c.choice.Group;
  }
}

TEST(CodeLinesTest, AGroupsLanguageColoursAWholeUnfencedPost) {
  const std::u16string text = Editor("void f() { return; } // end\n");
  const TCodeSetup setup = CodeSetupOf(text, {"", "cpp"});
  const std::vector<TCodeElement> elements = ElementsOf(text, setup);
  // A built-in type name has an element of its own, apart from Keyword.
  EXPECT_EQ(ElementOf(text, elements, "void"), TCodeElement::Type);
  EXPECT_EQ(ElementOf(text, elements, "return"), TCodeElement::Keyword);
  EXPECT_EQ(ElementOf(text, elements, "// end"), TCodeElement::Comment);
}

TEST(CodeLinesTest, FencesOpenAndCloseAsMarkdownDoes) {
  // A "~~~" block is closed only by "~~~" of at least its length; a block left open runs to
  // the end; a fence naming no language takes the post's.
  const std::u16string text =
      Editor("~~~~ python\nx = '```'\n```\nreturn 1\n~~~~\nreturn 2\n```\nreturn 3\n");
  // The group's "cpp" is there for the last fence, which names no language. It must not reach
  // "return 2", since in a fenced post the text between blocks stays plain.
  const TCodeSetup setup = CodeSetupOf(text, {"", "cpp"});
  ASSERT_TRUE(setup.Fenced);
  const std::vector<TCodeElement> elements = ElementsOf(text, setup);
  EXPECT_EQ(ElementOf(text, elements, "'```'"), TCodeElement::String);
  // Only "return" is looked up, from the place of "return 1": the blank and the digit may have
  // other elements, and the whole phrase would then give kMixed.
  EXPECT_EQ(ElementOf(text, elements, "return", text.find(u"return 1")), TCodeElement::Keyword);
  EXPECT_EQ(ElementOf(text, elements, "return", text.find(u"return 2")), TCodeElement::Plain);
  EXPECT_EQ(ElementOf(text, elements, "return", text.find(u"return 3")), TCodeElement::Keyword);
}

// Ranges take in the line break: "begin end\n" gives {0, 10}. In the third case "text\n" is 5
// characters and "```cobolx\n" 10, so the block's line starts at 15 and is 6 long; the "c" block
// is left out because its language is known.
TEST(CodeLinesTest, DelphiKeywordsApplyWhereTheLanguageIsUnknown) {
  struct Case {
    std::string text;
    std::vector<TTextRange> ranges;
  };
  const std::vector<Case> cases = {
      {"begin end\n", {{0, 10}}},
      {"text\n```\nbegin\n```\nmore\n", {{9, 6}}},
      {"text\n```cobolx\nbegin\n```\n```c\nint\n```\n", {{15, 6}}},
      {"text\n```python\nbegin\n```\n", {}},
  };
  for (const Case& c : cases) {
    const std::u16string text = Editor(c.text);
    EXPECT_EQ(DelphiRangesOf(text, CodeSetupOf(text, {})), c.ranges) << c.text;
  }
  const std::u16string text = Editor("begin\n");
  // Here the language is empty too, but the post's "none" says it is no code, so no keyword range
  // remains.
  EXPECT_TRUE(DelphiRangesOf(text, CodeSetupOf(text, {"none", ""})).empty());
}

TEST(CodeLinesTest, AStateCarriesAMultiLineCommentAndComesBackToTheStart) {
  // The text "x\n" only serves to make a setup; the language comes from the post's choice "c".
  TCodeColourer colourer(CodeSetupOf(Editor("x\n"), {"c", ""}));
  TCodeLineState state = colourer.Start();
  const TCodeLineState start = state;
  // ColourLine takes one line without its line break and updates `state`, so lines must be passed
  // in order with the same state object.
  colourer.ColourLine(Editor("int a; /* open"), state);
  EXPECT_FALSE(state == start);
  const std::vector<TCodeSpan> inside = colourer.ColourLine(Editor("still int"), state);
  ASSERT_EQ(inside.size(), 1U);
  // All 9 characters of "still int" are one Comment span; "int" is no Type while the comment is
  // open.
  EXPECT_EQ(inside[0], (TCodeSpan{0, 9, TCodeElement::Comment}));
  colourer.ColourLine(Editor("*/ int b;"), state);
  EXPECT_TRUE(state == start);
}

TEST(CodeLinesTest, HostileLinesLeaveTheTextPlainAndPositionsExact) {
  // Characters past ASCII keep their one position each; a line past the limit stays plain.
  std::u16string text = u"```c\n\u4e2d\u6587 int x = \"\u4e2d\"; \u001a";
  // Appended as a single character, because a NUL inside a literal would end the string there.
  text += u'\0';
  text += u" return\n";
  // One character over the limit, made of unclosed brackets. The "return" on the next line must
  // still be a Keyword, so the skipped line may not upset the lines behind it.
  text += std::u16string(kLongestCodeLine + 1, u'(') + u"\nreturn\n```\n";
  const std::vector<TCodeElement> elements = ElementsOf(text, CodeSetupOf(text, {}));
  EXPECT_EQ(elements[text.find(u"int")], TCodeElement::Type);
  EXPECT_EQ(elements[text.find(u"\"\u4e2d\"")], TCodeElement::String);
  EXPECT_EQ(elements[text.find(u"return")], TCodeElement::Keyword);
  EXPECT_EQ(elements[text.find(u"((")], TCodeElement::Plain);
  EXPECT_EQ(elements[text.rfind(u"return")], TCodeElement::Keyword);
}

TEST(CodeLanguagesNamesTest, AliasesAndFirstLinesNameDefinitions) {
  // Names match in any case, and several may share a file, as "typescript" does with JavaScript. A
  // name that is unknown, empty or a path gives the empty string.
  const std::vector<std::pair<std::string, std::string>> names = {
      {"C++", "cpp.lang"},
      {"cpp", "cpp.lang"},
      {"c", "c.lang"},
      {"csharp", "csharp.lang"},
      {"cs", "csharp.lang"},
      {"sh", "sh.lang"},
      {"shell", "sh.lang"},
      {"py", "python.lang"},
      {"typescript", "javascript.lang"},
      {"Delphi", "pascal.lang"},
      {"pascal", "pascal.lang"},
      {"yaml", ""},
      {"../../etc/passwd", ""},
      {"", ""},
      {"html", "html.lang"},
      {"xml", "xml.lang"},
      {"css", "css.lang"},
      {"json", "json.lang"},
  };
  for (const auto& [name, file] : names)
    EXPECT_EQ(LanguageFileOf(name), file) << name;
  EXPECT_EQ(FirstLineLanguage(u"#!/bin/bash"), "sh.lang");
  // The interpreter's option "-w" does not get in the way of the match.
  EXPECT_EQ(FirstLineLanguage(u"#!/usr/bin/perl -w"), "perl.lang");
  EXPECT_EQ(FirstLineLanguage(u"<?xml version=\"1.0\"?>"), "xml.lang");
  EXPECT_EQ(FirstLineLanguage(u"Just some words."), "");
  EXPECT_FALSE(ChoosableLanguages().empty());
}

}  // namespace
}  // namespace brindle
