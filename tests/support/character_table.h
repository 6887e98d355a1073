// Characters of every kind that a user may type, as UTF-8 and as the default code page
// (GB18030) stores them: GBK's own keep GBK's bytes, every other one gets the four-byte form.
// Header only, for the core tests and the window tests alike.
#pragma once

#include <string>

namespace brindle::test {

struct TCharacter {
  const char* what;
  std::string utf8;
  std::string stored;
};

inline const TCharacter kCharacterTable[] = {
    {"emoji U+1F600", "\xF0\x9F\x98\x80", "\x94\x39\xFC\x36"},
    {"CJK Extension B U+20000", "\xF0\xA0\x80\x80", "\x95\x32\x82\x36"},
    {"Korean U+D55C", "\xED\x95\x9C", "\x83\x36\x84\x33"},
    {"Arabic U+0639", "\xD8\xB9", "\x81\x31\x85\x37"},
    {"e and a combining acute U+0301", "e\xCC\x81", "e\x81\x30\xBC\x37"},
    {"private use U+F8FF", "\xEF\xA3\xBF", "\x84\x30\x81\x30"},
    {"private use U+E000 (GBK's user area)", "\xEE\x80\x80", "\xAA\xA1"},
    {"GBK Chinese", "\xE4\xB8\xAD", "\xD6\xD0"},
    {"full-width A", "\xEF\xBC\xA1", "\xA3\xC1"},
    {"reference mark", "\xE2\x80\xBB", "\xA1\xF9"},
};

}  // namespace brindle::test
