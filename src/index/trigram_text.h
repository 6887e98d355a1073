// The texts the trigram candidate index stores and queries. A post is indexed as a string in
// which every byte stands for one character (bytes 1..255 as U+0001..U+00FF, byte 0 as U+0100,
// UTF-8 encoded), with the ASCII letters folded to lower case, so that the index's character
// trigrams are the post's byte trigrams under the search's own case rule.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// The indexed form of `bytes` (see above).
std::string IndexedText(std::string_view bytes);

// The full-text query that a text holding every one of `words` (already lower-cased) must
// match: every distinct byte trigram of each word of three bytes or more, all required.
// Empty when no word is that long: the index cannot narrow such a query.
std::string RequiredTrigramsQuery(const std::vector<std::string>& words);

}  // namespace brindle
