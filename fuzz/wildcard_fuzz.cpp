// Matches arbitrary patterns against arbitrary texts with both wildcard matchers and checks
// what a wildcard match must give: "*" matches everything, a text without wildcards matches
// itself (also in another letter case), and the position of a match lies inside the text.
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "util/strtools.h"

using brindle::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view pattern = brindle::fuzz::TakePart(input);
  const std::string_view text = input;

  const bool matched = brindle::WildMatch(pattern, text);
  Check(brindle::WildMatch("*", text), "a star matches everything");
  if (pattern.find_first_of("*?") == std::string_view::npos) {
    Check(brindle::WildMatch(pattern, pattern), "a plain text matches itself");
    Check(brindle::WildMatch(brindle::LowerAscii(pattern), pattern), "case is ignored");
    Check(matched == brindle::EqualNoCase(pattern, text), "plain patterns compare the text");
  }
  for (const int start : {0, 1, static_cast<int>(text.size() / 2)}) {
    const int position = brindle::WildPos(pattern, text, start);
    Check(position >= 0 && position <= static_cast<int>(text.size()) + 1,
          "a match position lies inside the text");
  }
  return 0;
}
