/*
 * Holds the two replaceable scramble keys behind getters and setters, and checks the fixed values
 * while compiling, so a bad alphabet or key length stops the build.
 */
#include "util/scramble_keys.h"

#include <array>
#include <utility>

namespace brindle {
namespace {

constexpr bool IsValidAlphabet(std::string_view alphabet) {
  if (alphabet.size() != 64)
    return false;
  std::array<bool, 128> seen{};
  for (const char c : alphabet) {
    const auto code = static_cast<unsigned char>(c);
    // The range tests come first, which keeps the index into the 128 flags valid.
    if (code <= ' ' || code >= 127 || seen[code])
      return false;
    seen[code] = true;
  }
  return true;
}

static_assert(IsValidAlphabet(kRadix64Alphabet));
static_assert(kRollStartKey < 65536 && kRollMultiplier < 65536 && kRollAddend < 65536);
static_assert(kDefaultLibraryKey.size() == 47 && kGroupLibraryKey.size() == 33);
static_assert(kDefaultDictionaryKey.size() == 49);

std::string& LibraryKeyValue() {
  // Created on first use, so static initializers elsewhere may already call the accessors.
  static std::string key(kDefaultLibraryKey);
  return key;
}

std::string& DictionaryKeyValue() {
  static std::string key(kDefaultDictionaryKey);
  return key;
}

}  // namespace

const std::string& LibraryKey() {
  return LibraryKeyValue();
}
void SetLibraryKey(std::string key) {
  LibraryKeyValue() = std::move(key);
}

const std::string& DictionaryKey() {
  return DictionaryKeyValue();
}
void SetDictionaryKey(std::string key) {
  DictionaryKeyValue() = std::move(key);
}

}  // namespace brindle
