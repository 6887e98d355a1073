// The keyword scan: the counting rules of the post fingerprint in one pass over a text.
#pragma once

#include <string_view>

#include "fingerprint/keyword_counter.h"
#include "fingerprint/keyword_dictionary.h"

namespace brindle {

// Counts into `counter` the keywords of a lower-cased text (LowerAscii), as CountKeywords
// describes. Keys are views into `loweredText`.
void ScanKeywords(const TKeywordDictionary& dictionary, std::string_view loweredText,
                  TKeywordCounter& counter);

}  // namespace brindle
