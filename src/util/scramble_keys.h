// The fixed values of the stored-file scrambles, chosen once, here.
//
// These are scrambles that keep stored files from being readable at a glance, not secrets:
// anyone with the program can read the files. Every installation that exchanges the
// settings file, packed libraries, the keyword dictionary or fingerprints must use the same
// values (listed in docs/FORMATS.md, "Scrambles"). The key texts can be replaced at run
// time so an installation can use its own; the other values are constants of the build.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brindle {

// The radix-64 alphabet: 64 distinct printable ASCII characters, no space, indexed 0..63.
// Only letters, digits, "-" and "_", so radix-64 texts are safe in ini values, file names
// and form-encoded requests.
inline constexpr std::string_view kRadix64Alphabet =
    "7tBe6DrowEYzxVb52JTRWKChQXMidLIZN-vqs4SHF1A_clfu0kyajnmOG3p98gUP";

// The rolling-key scramble: starting key, multiplier and addend (each below 65536).
inline constexpr uint32_t kRollStartKey = 40503;
inline constexpr uint32_t kRollMultiplier = 33013;
inline constexpr uint32_t kRollAddend = 17737;

// The one-byte XOR of library records.
inline constexpr unsigned char kRecordScrambleByte = 0xA7;

// The library key every new library copies when nothing has set another (47 characters),
// and the one the group catalogue sets at startup (33 characters).
inline constexpr std::string_view kDefaultLibraryKey =
    "Brindle packed library default scramble key (1)";
inline constexpr std::string_view kGroupLibraryKey = "Brindle group library scramble #1";

// The key of the keyword dictionary file (49 characters).
inline constexpr std::string_view kDefaultDictionaryKey =
    "Brindle keyword dictionary scramble key version 1";

// The library key that new libraries copy (kDefaultLibraryKey until set). Not thread-safe:
// set it at startup.
const std::string& LibraryKey();
void SetLibraryKey(std::string key);

// The keyword dictionary key (kDefaultDictionaryKey until set).
const std::string& DictionaryKey();
void SetDictionaryKey(std::string key);

// The one-byte XOR of library records.
inline constexpr unsigned char RecordScrambleByte() {
  return kRecordScrambleByte;
}

}  // namespace brindle
