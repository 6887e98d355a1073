// Splits arbitrary search queries and matches them against arbitrary texts: the split query
// and the one-call match agree, an empty query matches nothing, and a single plain word
// matches a text that holds it.
#include <algorithm>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "index/query.h"
#include "util/strtools.h"

using brindle::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view query = brindle::fuzz::TakePart(input);
  const std::string_view text = input;

  const brindle::TQuery split(query);
  for (const bool charWise : {false, true}) {
    const bool matched = split.Matches(text, charWise);
    Check(matched == brindle::MatchesQuery(query, text, charWise), "split and one-call agree");
    if (query.empty())
      Check(!matched, "an empty query matches nothing");
  }
  // A word of printable bytes without quotes (blanks and control bytes separate words).
  const bool plainWord =
      !query.empty() && query[0] != '-' && std::all_of(query.begin(), query.end(), [](char c) {
        return static_cast<unsigned char>(c) > ' ' && c != '"' && c != '\'';
      });
  if (plainWord) {
    const std::string holder = "x " + std::string(query) + " y";
    Check(split.Matches(holder, false), "a word matches a text that holds it");
    Check(brindle::WordOccurs(holder, brindle::LowerAscii(query), false), "word occurs");
  }
  return 0;
}
