#include "search/search_strip.h"

#include "catalogue/knowledge_base.h"
#include "search/duplicate_check.h"
#include "util/strtools.h"

namespace brindle {

TSearchStrip::TSearchStrip(TKnowledgeBase& kb, TSearchPacing pacing) : kb_(kb), pacing_(pacing) {}

bool TSearchStrip::Busy() const {
  return kb_.Operations().Busy();
}

void TSearchStrip::GoSearch(const std::string& text, bool fullText) {
  if (Busy())
    return;
  const std::string query = Trim(text);
  if (query.empty()) {
    ListAll();
    return;
  }
  SearchTopics(kb_, query, fullText, pacing_);
}

TTimerAction TSearchStrip::TextChanged(const std::string& text, bool fullText, bool autoLocate) {
  if (fullText || !autoLocate)
    return TTimerAction::Keep;
  if (text.empty()) {
    ListAll();
    return TTimerAction::Stop;
  }
  kb_.Operations().RequestStop();
  if (!EndsWithChar(text, ' '))
    return TTimerAction::Restart;
  GoSearch(text, fullText);
  return TTimerAction::Stop;
}

void TSearchStrip::Stop() {
  kb_.Operations().Stop();
}

void TSearchStrip::ListAll() {
  kb_.Operations().RequestListAll();
  kb_.TopicList.RefreshTopicView(true);
}

void TSearchStrip::CheckDuplicates() {
  brindle::CheckDuplicates(kb_, kb_.Fingerprints, pacing_);
}

}  // namespace brindle
