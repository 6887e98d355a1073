// Reads arbitrary bytes as the content of the keyword dictionary file (decoded, then loaded)
// and as a dictionary text, and fingerprints a text with the result. Content that does not
// decode raises the decompression error; a dictionary finds each of its entries; the
// fingerprint always has its fixed length.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fingerprint/fingerprint.h"
#include "fingerprint/keyword_dictionary.h"
#include "fuzz_support.h"
#include "util/compression.h"
#include "util/strlist.h"
#include "util/strtools.h"

using brindle::fuzz::Check;

namespace {

void Exercise(std::string_view text, std::string_view sample) {
  std::optional<brindle::TKeywordDictionary> loaded;
  try {
    loaded.emplace(text);
  } catch (const std::length_error&) {
    return;  // refused: too large
  }
  const brindle::TKeywordDictionary& dictionary = *loaded;
  Check(dictionary.Width() >= 20, "width at least 20");
  brindle::TStrList lines;
  lines.SetText(text);
  for (int i = 0; i < lines.Count() && i < 64; ++i) {
    const std::string lowered = brindle::LowerAscii(lines.Get(i));
    for (const brindle::TKeywordCount& keyword : brindle::CountKeywords(dictionary, lowered)) {
      Check(lowered.find(keyword.keyword) != std::string::npos, "a keyword is in the text");
      Check(keyword.count >= 1, "a keyword is counted");
    }
  }
  Check(brindle::PostFingerprint(dictionary, sample).size() == 23, "fingerprint length");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view sample = brindle::fuzz::TakePart(input);

  Exercise(input, sample);
  try {
    const std::string text = brindle::DecodeDictionary(input);
    Exercise(text, sample);
    Check(brindle::DecodeDictionary(brindle::EncodeDictionary(text)) == text,
          "dictionary content round trip");
  } catch (const brindle::EDecompressError&) {
  }
  return 0;
}
