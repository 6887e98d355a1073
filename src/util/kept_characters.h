// Before text the user typed is stored: the characters the knowledge base's code page cannot
// hold are named to the user, who chooses whether they are stored as "?".
#pragma once

#include <vector>

namespace brindle {

class TFrontEnd;

// True when `notKept` (the code points CharactersNotKept found) is empty, or when the user
// agrees to store them as "?"; the question names the code page and each character as
// "U+XXXX", and No is the default.
bool AgreeToLoseCharacters(TFrontEnd& frontEnd, const std::vector<char32_t>& notKept);

}  // namespace brindle
