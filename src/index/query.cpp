#include "index/query.h"

#include "index/folded_find.h"
#include "util/codepage.h"
#include "util/strtools.h"

namespace brindle {

TQuery::TQuery(std::string_view query) : empty_(query.empty()) {
  std::string rest = LowerAscii(query);
  while (!rest.empty()) {
    // A phrase in quotes is always a word to find, also one that begins with "-" (so that
    // options such as "-print0" can be searched); only a "-" outside the quotes excludes.
    const std::string_view next = TrimView(rest);  // CutWord's first byte
    const bool quoted = !next.empty() && (next[0] == '"' || next[0] == '\'');
    std::string word = CutWord(rest);
    // An empty word ends the query: the words after it are never looked at.
    if (word.empty())
      break;
    // A "-" alone is an ordinary word.
    const bool excluded = !quoted && word.size() > 1 && word[0] == '-';
    if (excluded)
      word.erase(0, 1);
    words_.push_back({std::move(word), excluded});
  }
}

bool TQuery::Matches(std::string_view text, bool charWise) const {
  if (empty_)
    return false;
  for (const TWord& word : words_) {
    if (WordOccurs(text, word.lowered, charWise) == word.excluded)
      return false;
  }
  return true;
}

std::vector<std::string> TQuery::RequiredWords() const {
  std::vector<std::string> required;
  for (const TWord& word : words_) {
    if (!word.excluded)
      required.push_back(word.lowered);
  }
  return required;
}

bool MatchesQuery(std::string_view query, std::string_view text, bool charWise) {
  return TQuery(query).Matches(text, charWise);
}

bool WordOccurs(std::string_view text, std::string_view word, bool charWise) {
  size_t at = FindFolded(text, word);
  if (!charWise || at == std::string_view::npos)
    return at != std::string_view::npos;
  // Starts and ends grow with each candidate, so each scan passes the text once.
  TCharStarts starts(text);
  TCharStarts ends(text);
  while (at != std::string_view::npos) {
    const size_t end = at + word.size();
    if (starts.StartsChar(at) && (end == text.size() || ends.StartsChar(end)))
      return true;
    at = FindFolded(text, word, at + 1);
  }
  return false;
}

}  // namespace brindle
