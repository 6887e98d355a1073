// The search strip: Enter, the search button, Auto Locate with Timer1, Stop and All. The
// decisions are the core's (TSearchStrip); the window runs the timer and the busy signs.
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

#include "app/main_window.h"
#include "catalogue/knowledge_base.h"
#include "search/index_upkeep.h"
#include "search/search_strip.h"
#include "ui/text_bridge.h"
#include "util/strtools.h"

namespace brindle::app {

void TForm1::LongOperationChanged() {
  const bool busy = kb_.Operations().Busy();
  sbStopSearch->setEnabled(kb_.Operations().Stoppable());
  AnimateFind->setVisible(busy);
}

void TForm1::sbGoSearchClick() {
  const std::string text = ui::TextToBytes(Edit1->text());
  // Only an outermost full-text search of some text involves the index: one asked for while
  // a search runs is dropped.
  const bool fullText = cbFullSearch->isChecked();
  const bool indexed = fullText && !SearchBusy() && !Trim(text).empty();
  if (indexed)
    searchStrip_->SetUseIndex(indexUpkeep_->BeforeFullTextSearch());
  searchStrip_->GoSearch(text, fullText);
  if (indexed) {
    indexUpkeep_->AfterFullTextSearch();
    FollowIndexWorkers();
  }
}

void TForm1::Edit1Change(const QString& text) {
  const TTimerAction action = searchStrip_->TextChanged(
      ui::TextToBytes(text), cbFullSearch->isChecked(), mnAutoSearch->isChecked());
  if (action == TTimerAction::Keep)
    return;
  Timer1->stop();
  if (action == TTimerAction::Restart)
    Timer1->start();
}

void TForm1::Timer1Timer() {
  Timer1->stop();
  sbGoSearchClick();
}

void TForm1::sbStopSearchClick() {
  searchStrip_->Stop();
}

void TForm1::sbListAllClick() {
  searchStrip_->ListAll();
}

void TForm1::mnCheckDupClick() {
  searchStrip_->CheckDuplicates();
}

bool TForm1::SearchBusy() const {
  return searchStrip_->Busy();
}

}  // namespace brindle::app
