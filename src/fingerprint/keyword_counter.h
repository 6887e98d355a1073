// The keywords of one text and their counts, for the keyword scan: a dictionary phrase by its
// number in a table as large as the dictionary, any other keyword (a run of ASCII letters) by
// its bytes. Keys are views into the counted text, which must outlive the counts. A counter
// is meant to be reused, text after text: Clear() resets only what the last text touched.
#pragma once

#include <algorithm>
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
  // Counts a keyword that is no dictionary phrase. `readable`: how many bytes may be read
  // from the keyword's start (at least its size; 8 or more lets it be read in one load).
  void CountWord(std::string_view keyword, size_t readable);

  // The first `limit` keywords in the order of the selection: highest count first, equal
  // counts in descending byte order of the keyword.
  std::vector<TKeywordCount> Top(size_t limit);

  // Forgets every count.
  void Clear();

 private:
  struct TEntry {
    std::string_view keyword;
    uint64_t first;   // its first 8 bytes as a number (FirstBytes), the rest 0
    uint64_t second;  // of a word: the same of its bytes 8 to 15
    uint64_t hash;    // of a word
    int count;
    uint32_t resetAt;  // a word's slot in slots_, a phrase's number
    bool phrase;
  };

  // A keyword as the selection orders it.
  struct TRanked {
    uint64_t leading;  // its first bytes, in their order
    int count;
    const TEntry* entry;
  };

  void Add(const TEntry& entry) {
    if (used_ == entries_.size())
      entries_.resize(std::max<size_t>(64, entries_.size() * 2));
    entries_[used_++] = entry;
  }
  void Grow();
  // The count of the limit-th most counted keyword (limit < the number of keywords), and how
  // many keywords are counted more often.
  struct TLimit {
    int least;
    size_t above;
  };
  TLimit LimitOf(size_t limit) const;

  std::vector<TEntry> entries_;  // the first used_ are counted
  size_t used_ = 0;
  std::vector<uint32_t> phraseEntries_;  // per phrase number: 0, or its entry's index plus 1
  std::vector<uint64_t> slots_;          // a table of words: 0 free, else Slot()
  size_t words_ = 0;                     // entries in slots_
  std::vector<TRanked> order_;           // reused by Top
  std::vector<TRanked> ties_;            // reused by Top
};

}  // namespace brindle
