/*
 * Hands web addresses to the front end to open; a page address is the group's base page with the
 * post's number joined straight on, so the base must end where the number starts.
 */
#include "sharing/web_pages.h"

#include "catalogue/knowledge_base.h"
#include "catalogue/topic_entry.h"
#include "sharing/share_settings.h"
#include "util/strtools.h"

namespace brindle {

void piOpenPageClick(TKnowledgeBase& kb, const std::string& name) {
  if (name.empty())
    return;
  const std::string& basePage = kb.Catalogue.GroupBasePage();
  if (basePage.empty()) {
    kb.FrontEnd().ShowError(kb.FrontEnd().Tr("Did not specify BBS URL, can not open the page."));
    return;
  }
  const std::string postName = ExpandOldPostName(Trim(name));
  // Text after '_' that is not a number falls back to 0.
  kb.FrontEnd().OpenPath(basePage +
                         std::to_string(StrToInt64Def(Trim(CopyAfter(postName, '_')), 0)));
}

void mnUserReportClick(TFrontEnd& frontEnd) {
  if (!UserReportUrl().empty())
    frontEnd.OpenPath(std::string(UserReportUrl()));
}

void mnDonateClick(TFrontEnd& frontEnd) {
  if (!DonateUrl().empty())
    frontEnd.OpenPath(std::string(DonateUrl()));
}

}  // namespace brindle
