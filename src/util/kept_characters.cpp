/*
 * Puts one Yes/No question through the front end, translating the format before the code page and
 * characters are filled in, and skips it when nothing would be lost.
 */
#include "util/kept_characters.h"

#include "util/codepage.h"
#include "util/frontend.h"

namespace brindle {

bool AgreeToLoseCharacters(TFrontEnd& frontEnd, const std::vector<char32_t>& notKept) {
  if (notKept.empty())
    return true;
  return frontEnd.AskYesNo(frontEnd.TrFormat("The code page %s cannot hold these characters: %s\r\n"
                                             "Store each of them as \"?\"?",
                                             {CodePage(), CodePointList(notKept)}),
                           frontEnd.Tr("Confirmation"));
}

}  // namespace brindle
