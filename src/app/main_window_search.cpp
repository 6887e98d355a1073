// The search strip: Enter, the search button, Auto Locate with Timer1, Stop and All. The
// decisions are the core's (TSearchStrip); the window runs the timer and the busy signs.
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

#include "app/main_window.h"
#include "catalogue/knowledge_base.h"
#include "search/search_strip.h"
#include "ui/text_bridge.h"

namespace brindle::app {

void TForm1::ShowSearching(bool searching) {
  sbStopSearch->setEnabled(searching);
  AnimateFind->setVisible(searching);
}

void TForm1::sbGoSearchClick() {
  searchStrip_->GoSearch(ui::TextToBytes(Edit1->text()), cbFullSearch->isChecked());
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
