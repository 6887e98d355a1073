// The commands that open web pages: a post's page on its forum, and the maker's problem
// report and donation pages.
#pragma once

#include <string>

#include "util/frontend.h"

namespace brindle {

class TKnowledgeBase;

// "打开对应的网页" on the selected row, given by its post name (empty: no selection): opens
// the current group's BasePage followed by the number in the name ('S_000412' gives 412,
// 'tip_0012' gives 12).
void piOpenPageClick(TKnowledgeBase& kb, const std::string& name);

// "Bugs Report" and "Donate": open the addresses set when the program was built (the CMake
// cache variables UserReportUrl and DonateUrl); nothing happens when an address is empty.
void mnUserReportClick(TFrontEnd& frontEnd);
void mnDonateClick(TFrontEnd& frontEnd);

}  // namespace brindle
