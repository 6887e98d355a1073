// Code colouring, line by line: which lines of a post are code in which language, and the
// elements (keyword, string, comment ...) of each line of code.
//
// A post holding fenced blocks (a line of three or more "`" or "~", optionally followed by
// the block's language, up to a line of at least as many of the same mark) has only its
// blocks coloured, each in the language its fence names, or in the post's language when it
// names none. A post without them is coloured in the post's language as a whole. The post's
// language comes from CodeSetupOf. Colouring changes no character of the text.
//
// A line is coloured from the state the line before left (TCodeLineState), so a change needs
// only its own line coloured again, and the lines after while the state they start from changes.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "posttext/code_library.h"
#include "posttext/editor_text.h"

namespace brindle {

// Lines longer than this many characters are left plain (and leave the state as it was):
// the library's rules may take very long over one huge line.
inline constexpr size_t kLongestCodeLine = 4000;

// The user's choices that name a post's language. Each holds a language name as
// LanguageFileOf takes it, "" for no choice, or kNoCodeLanguage.
struct TCodeChoice {
  std::string Post;   // the post window's "Colour as" for this post
  std::string Group;  // the group's code language
};
// The "Colour as" choice of a post that is not code at all.
inline constexpr std::string_view kNoCodeLanguage = "none";

// How a post is coloured as code.
struct TCodeSetup {
  bool Fenced = false;   // only fenced blocks are code
  std::string Language;  // the post's language (a definition file); "" unknown
  bool NotCode = false;  // the post is chosen to be no code: nothing is coloured as code
  bool operator==(const TCodeSetup&) const = default;
};

// The setup of a whole post: fenced when any line opens a fence; its language the post's own
// choice, else the language its first line marks, else the group's.
TCodeSetup CodeSetupOf(TEditorText text, const TCodeChoice& choice);

// Whether `line` opens or closes a fence (leading blanks aside).
bool IsFenceLine(TEditorText line);

// What the lines before leave to the next line.
struct TCodeLineState {
  bool InFence = false;
  char16_t FenceMark = 0;  // "`" or "~"
  int FenceLength = 0;
  std::string Language;  // the definition file the line is coloured with; "" none
  std::shared_ptr<const TCodeResume> Resume;  // nullptr: the language's start
  bool operator==(const TCodeLineState& other) const;
};

// Colours lines for one setup. Not for use by two threads at once; each thread its own.
class TCodeColourer {
 public:
  explicit TCodeColourer(TCodeSetup setup);
  ~TCodeColourer();
  TCodeColourer(const TCodeColourer&) = delete;
  TCodeColourer& operator=(const TCodeColourer&) = delete;

  const TCodeSetup& Setup() const { return setup_; }
  // The state before the first line.
  TCodeLineState Start() const;
  // The elements of `line` (without its line break), in line order, coloured from `state`,
  // which becomes the state after the line.
  std::vector<TCodeSpan> ColourLine(TEditorText line, TCodeLineState& state);

 private:
  // The rules of `file`, made on first use; nullptr for an unknown language.
  TLanguageRules* RulesOf(const std::string& file);

  const TCodeSetup setup_;
  std::map<std::string, std::unique_ptr<TLanguageRules>> languages_;
};

// The ranges of `text` where the Delphi keyword colouring applies: code whose language is
// unknown (the whole text when it is not fenced and its language unknown), in text order.
std::vector<TTextRange> DelphiRangesOf(TEditorText text, const TCodeSetup& setup);

// A span of a whole text.
struct TTextCodeSpan {
  TTextRange Range;
  TCodeElement Element = TCodeElement::Plain;
};
// The elements of a whole text, line by line (for a text shown at once: a terminal's).
std::vector<TTextCodeSpan> CodeSpansOf(TEditorText text, const TCodeSetup& setup);

}  // namespace brindle
