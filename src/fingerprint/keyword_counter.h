// The keywords of one text and their counts, for the keyword scan: a dictionary phrase by its
// number in a table as large as the dictionary, any other keyword (a run of ASCII letters) by
// its bytes. Keys are views into the counted text, which must outlive the counts. A counter
// is meant to be reused, text after text: Clear() resets only what the last text touched.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "fingerprint/fingerprint.h"

namespace brindle {

class TKeywordCounter {
 public:
  // Counts the phrase numbered `number` (any number; the table grows to it), whose bytes are
  // `keyword`.
  void CountPhrase(uint32_t number, std::string_view keyword);
  // Counts a keyword that is no dictionary phrase.
  void CountWord(std::string_view keyword);

  // The first `limit` keywords in the order of the selection: highest count first, equal
  // counts in descending byte order of the keyword.
  std::vector<TKeywordCount> Top(size_t limit);

  // Forgets every count.
  void Clear();

 private:
  struct TEntry {
    std::string_view keyword;
    int count;
    uint64_t hash;     // of a word; 0 for a phrase
    uint32_t resetAt;  // a word's slot in slots_, a phrase's number
    bool phrase;
  };

  void Grow();

  std::vector<TEntry> entries_;
  std::vector<uint32_t> phraseEntries_;  // per phrase number: 0, or its entry's index plus 1
  std::vector<uint32_t> slots_;          // a table of words: 0 free, else entry index plus 1
  size_t words_ = 0;                     // entries in slots_
  std::vector<const TEntry*> order_;     // reused by Top
};

}  // namespace brindle
