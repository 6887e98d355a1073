// The search query: words separated by blanks, phrases in double or single quotes, and
// excluded words (a leading "-", also directly before a quoted phrase; a phrase whose quotes
// hold the "-", as "-print0" in quotes, is a word to find). Every word must occur
// in a text and no excluded word may; only the ASCII letters A to Z are compared without
// regard to case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// A query split once into its words, for matching many texts.
class TQuery {
 public:
  explicit TQuery(std::string_view query);

  // Whether `text` satisfies the query. An empty query matches nothing. With `charWise`, an
  // occurrence counts only where it begins and ends on character boundaries of the code page
  // (never on a later byte of a double-byte or four-byte character); otherwise at any byte.
  bool Matches(std::string_view text, bool charWise) const;

  // The lower-cased words that a matching text must hold (the excluded ones left out).
  std::vector<std::string> RequiredWords() const;

 private:
  struct TWord {
    std::string lowered;  // the word, LowerAscii'd, without its "-"
    bool excluded;
  };
  bool empty_;
  std::vector<TWord> words_;  // the words before the first empty one
};

// The match of one text: TQuery(query).Matches(text, charWise).
bool MatchesQuery(std::string_view query, std::string_view text, bool charWise);

// Whether the lower-cased `word` occurs in `text` (ASCII case folded), with the rule of
// `charWise` above.
bool WordOccurs(std::string_view text, std::string_view word, bool charWise);

}  // namespace brindle
