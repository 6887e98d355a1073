// Which characters of a shown post get which text colour, and which are underlined.
//
// A post is decorated once when it is shown, in this order, a later colour winning over an
// earlier one on the same characters: web links underlined, Delphi keywords blue (when asked
// for and the text is shorter than kKeywordTextLimit characters), the search words maroon,
// the answer headings red, attachment markers silver with the underline taken off. Nothing
// else of a character's look changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "posttext/editor_text.h"

namespace brindle {

enum class TPostColour : uint8_t {
  Unchanged,   // the editor's own text colour
  Keyword,     // blue, RGB(0,0,255)
  SearchWord,  // maroon, RGB(128,0,0)
  Answer,      // red, RGB(255,0,0)
  Attachment,  // silver, RGB(192,192,192)
};

enum class TUnderline : uint8_t { Unchanged, On, Off };

// A run of characters and the look it ends up with. Runs do not overlap, are in text
// order, and neighbours differ in their look.
struct TDecorationRun {
  TTextRange Range;
  TPostColour Colour = TPostColour::Unchanged;
  TUnderline Underline = TUnderline::Unchanged;
  bool operator==(const TDecorationRun&) const = default;
};

// The Delphi keywords, "|" separated, in the order they are coloured.
inline constexpr std::string_view kDelphiKeywordList =
    "asm|begin|case|class|const|constructor|destructor|end|except|else|finalization|finally|"
    "for|function|if|implementation|inherited|initialization|interface|library|nil|packed|"
    "private|procedure|program|property|protected|public|published|record|repeat|then|try|"
    "type|unit|until|uses|val|var|while|with|do|of";

// Keywords are coloured only in texts shorter than this many characters.
inline constexpr size_t kKeywordTextLimit = 51200;

inline constexpr std::string_view kAcceptedAnswer = "Accepted Answer";
inline constexpr std::string_view kAssistedAnswer = "Assisted Answer";

struct TDecorationRequest {
  bool HighlightKeywords = true;            // the option "Highlight Delphi Keywords"
  std::vector<std::u16string> SearchWords;  // the search box's words (see SearchWordsOf)
  // Where keywords may be coloured (DelphiRangesOf, whole lines in text order); the whole
  // text when not given.
  std::optional<std::vector<TTextRange>> KeywordRanges;
};

// The first whole-word occurrence of `word` (ASCII case ignored) at or after `from`: neither
// the character before nor the one after is a word character. An occurrence that is not a
// whole word is stepped over as a whole. npos when there is none.
size_t NextWholeWord(TEditorText text, TEditorText word, size_t from);

// The whole-word occurrences of `word` (ASCII case ignored): neither the character before
// nor the one after is a word character. After each occurrence, whole or not, the search
// goes on behind it. Starts in text order.
std::vector<int> WholeWordOccurrences(TEditorText text, TEditorText word);

// Every occurrence of `word`, ASCII case ignored, each search going on behind the last
// occurrence found. Starts in text order.
std::vector<int> Occurrences(TEditorText text, TEditorText word);

// The start of the first whole-word "Accepted Answer", or -1.
int FirstAnswerPosition(TEditorText text);

// The words of a search box text as the search splits them (blank-separated words, quoted
// phrases, a "-" kept before a quoted phrase), code-page bytes.
std::vector<std::string> SearchWordsOf(std::string searchText);

// The decoration of a whole post.
std::vector<TDecorationRun> DecorationRuns(TEditorText text, const TDecorationRequest& request);

// The decoration after "Accepted Answer" was inserted: its every whole-word occurrence red.
std::vector<TDecorationRun> AnswerRuns(TEditorText text);

}  // namespace brindle
