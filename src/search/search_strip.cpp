/*
 * Turns the search strip's events into calls on the knowledge base. A search runs on the calling
 * thread and lets the front end process events in between, so these methods can be entered again
 * while it is still on the stack. A second start is then dropped through busy_, while Stop,
 * ListAll and TextChanged reach the running search through the shared flags, which it polls.
 */
#include "search/search_strip.h"

#include "catalogue/knowledge_base.h"
#include "search/duplicate_check.h"
#include "util/strtools.h"

namespace brindle {

TSearchStrip::TSearchStrip(TKnowledgeBase& kb, std::function<void(bool)> searching,
                           TSearchPacing pacing)
    : kb_(kb), searching_(std::move(searching)), pacing_(pacing) {}

void TSearchStrip::RunGuarded(const std::function<void()>& operation) {
  // Clears the busy state however the operation ends.
  struct TBusy {
    TSearchStrip& strip;
    explicit TBusy(TSearchStrip& s) : strip(s) {
      // Set before the callback, so code called from it already sees Busy().
      strip.busy_ = true;
      if (strip.searching_)
        strip.searching_(true);
    }
    ~TBusy() {
      strip.busy_ = false;
      if (strip.searching_)
        strip.searching_(false);
    }
  } busy(*this);
  operation();
}

void TSearchStrip::GoSearch(const std::string& text, bool fullText) {
  if (busy_)
    return;
  const std::string query = Trim(text);
  if (query.empty()) {
    ListAll();
    return;
  }
  RunGuarded([&] { SearchTopics(kb_, query, fullText, pacing_); });
}

TTimerAction TSearchStrip::TextChanged(const std::string& text, bool fullText, bool autoLocate) {
  if (fullText || !autoLocate)
    return TTimerAction::Keep;
  if (text.empty()) {
    ListAll();
    return TTimerAction::Stop;
  }
  // SearchTopics clears this flag as it starts, so a request made while idle does not end the
  // search begun below.
  kb_.Flags().StopRequested = true;
  if (!EndsWithChar(text, ' '))
    return TTimerAction::Restart;
  GoSearch(text, fullText);
  return TTimerAction::Stop;
}

void TSearchStrip::Stop() {
  kb_.Flags().StopRequested = true;
}

void TSearchStrip::ListAll() {
  kb_.Flags().ListAllRequested = true;
  kb_.TopicList.RefreshTopicView(true);
}

void TSearchStrip::CheckDuplicates() {
  if (busy_)
    return;
  RunGuarded([&] { brindle::CheckDuplicates(kb_, kb_.Fingerprints, pacing_); });
}

}  // namespace brindle
