// The search strip: Enter, the search button, Auto Locate with Timer1, Stop and All.
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

#include "app/main_window.h"
#include "catalogue/knowledge_base.h"
#include "search/topic_search.h"
#include "ui/text_bridge.h"
#include "util/frontend.h"

namespace brindle::app {

void TForm1::sbGoSearchClick() {
  if (searchBusy_)
    return;  // a search runs: the request is dropped
  searchBusy_ = true;
  struct TBusyEnd {
    TForm1& form;
    ~TBusyEnd() {
      form.AnimateFind->hide();
      form.sbStopSearch->setEnabled(false);
      form.searchBusy_ = false;
    }
  } busyEnd{*this};
  const std::string query = ui::TextToBytes(Edit1->text().trimmed());
  if (query.empty()) {
    sbListAllClick();
    return;
  }
  sbStopSearch->setEnabled(true);
  AnimateFind->show();
  SearchTopics(kb_, query, cbFullSearch->isChecked());
}

void TForm1::Edit1Change(const QString& text) {
  switch (
      AutoLocateAction(ui::TextToBytes(text), cbFullSearch->isChecked(), kb_.Settings.AutoLocate)) {
    case TAutoLocateAction::Nothing:
      return;
    case TAutoLocateAction::ListAll:
      Timer1->stop();
      sbListAllClick();
      return;
    case TAutoLocateAction::SearchNow:
      Timer1->stop();
      frontEnd_.Flags.StopRequested = true;
      sbGoSearchClick();
      return;
    case TAutoLocateAction::StartTimer:
      Timer1->stop();
      frontEnd_.Flags.StopRequested = true;
      Timer1->start();
      return;
  }
}

void TForm1::Timer1Timer() {
  Timer1->stop();
  sbGoSearchClick();
}

void TForm1::sbStopSearchClick() {
  frontEnd_.Flags.StopRequested = true;
}

void TForm1::sbListAllClick() {
  frontEnd_.Flags.ListAllRequested = true;
  kb_.TopicList.RefreshTopicView(true);
}

}  // namespace brindle::app
