/*
 * Turns the search text and the two check boxes into a request and hands it to strip_, which
 * decides what to do with it. Enter, the button and Timer1_ meet in sbGoSearchClick, while typing
 * goes through Edit1Change, where the strip's answer restarts, stops or leaves the timer. Searched
 * is emitted after the strip call has returned, so its receivers can read the new result.
 */
#include "app/search_bar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include "app/index_status.h"
#include "catalogue/knowledge_base.h"
#include "ui/text_bridge.h"
#include "util/strtools.h"

namespace brindle::app {

using ui::Tr;

TSearchBar::TSearchBar(TKnowledgeBase& kb, TIndexStatus& index, QWidget* parent)
    : QWidget(parent), kb_(kb), index_(index), strip_(kb, {}, &index.Upkeep()) {
  setObjectName(QStringLiteral("PanelSearch"));
  setAutoFillBackground(true);
  setStyleSheet(QStringLiteral(
      "#PanelSearch { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #eef3fb, "
      "stop:1 #d9e4f5); border-bottom: 1px solid #a9bbd8; }"
      "#PanelSearch QToolButton:focus, #PanelSearch QCheckBox:focus { border: 1px dotted "
      "rgb(0,48,124); }"));
  auto* label1 = new QLabel(Tr("Find"), this);
  label1->setObjectName(QStringLiteral("Label1"));
  Edit1_ = new QLineEdit(this);
  Edit1_->setObjectName(QStringLiteral("Edit1"));
  Edit1_->setClearButtonEnabled(false);
  Edit1_->setAccessibleName(Tr("Search words"));
  Edit1_->setAccessibleDescription(Tr("The words to find; Down moves into the list"));
  sbGoSearch_ = new QToolButton(this);
  sbGoSearch_->setObjectName(QStringLiteral("sbGoSearch"));
  sbGoSearch_->setAutoRaise(true);
  sbGoSearch_->setFocusPolicy(Qt::TabFocus);
  sbGoSearch_->setAccessibleName(Tr("Find"));
  sbGoSearch_->setToolTip(Tr("Find"));
  cbFullSearch_ = new QCheckBox(this);
  cbFullSearch_->setObjectName(QStringLiteral("cbFullSearch"));
  cbFullSearch_->setAccessibleName(Tr("Find Post"));
  cbFullSearch_->setToolTip(Tr("搜索内容指打开每一篇文章查找其中内容，需花费较长时间"));
  auto* label2 = new QLabel(Tr("Find Post"), this);
  label2->setObjectName(QStringLiteral("Label2"));
  label2->setBuddy(cbFullSearch_);
  cbEveryGroup_ = new QCheckBox(this);
  cbEveryGroup_->setObjectName(QStringLiteral("cbEveryGroup"));
  cbEveryGroup_->setAccessibleName(Tr("Every Group"));
  cbEveryGroup_->setToolTip(Tr("Search every group, not only the current one (Ctrl+Shift+F)"));
  // Set before toggled is connected below, so taking over the stored scope does not write it back.
  cbEveryGroup_->setChecked(kb.Settings.SearchEveryGroup);
  auto* label3 = new QLabel(Tr("Every Group"), this);
  label3->setObjectName(QStringLiteral("Label3"));
  label3->setBuddy(cbEveryGroup_);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 4, 8, 4);
  row->setSpacing(6);
  row->addWidget(label1);
  row->addWidget(Edit1_, 1);
  row->addWidget(sbGoSearch_);
  row->addSpacing(6);
  row->addWidget(cbFullSearch_);
  row->addWidget(label2);
  row->addSpacing(6);
  row->addWidget(cbEveryGroup_);
  row->addWidget(label3);

  Timer1_ = new QTimer(this);
  Timer1_->setObjectName(QStringLiteral("Timer1"));
  Timer1_->setSingleShot(true);
  Timer1_->setInterval(300);

  connect(Edit1_, &QLineEdit::textChanged, this, &TSearchBar::Edit1Change);
  connect(Edit1_, &QLineEdit::returnPressed, this, &TSearchBar::sbGoSearchClick);
  connect(sbGoSearch_, &QToolButton::clicked, this, &TSearchBar::sbGoSearchClick);
  connect(Timer1_, &QTimer::timeout, this, &TSearchBar::Timer1Timer);
  connect(cbEveryGroup_, &QCheckBox::toggled, this,
          [this](bool on) { kb_.Settings.SearchEveryGroup = on; });
}

// Reads the controls afresh at each call, so a search started by the timer takes the text and
// check boxes as they are then, not as they were at the keystroke.
TSearchRequest TSearchBar::Request() const {
  TSearchRequest request;
  request.Query = ui::TextToBytes(Edit1_->text());
  request.Kind = cbFullSearch_->isChecked() ? TSearchKind::FullText : TSearchKind::Titles;
  request.Scope = cbEveryGroup_->isChecked() ? TSearchScope::EveryGroup : TSearchScope::ThisGroup;
  request.Index = TIndexPolicy::KeptUp;
  return request;
}

void TSearchBar::sbGoSearchClick() {
  // A click or Enter during a running job is dropped, not queued; Timer1Timer does its own waiting
  // before it calls here.
  if (SearchBusy())
    return;
  strip_.GoSearch(Request());
  index_.FollowIndexWorkers();
  emit Searched();
}

void TSearchBar::SearchEveryGroupClick() {
  cbEveryGroup_->setChecked(true);
  Edit1_->setFocus(Qt::ShortcutFocusReason);
  // An empty or blank box just gets the focus, as an empty search would list all posts.
  if (!Trim(ui::TextToBytes(Edit1_->text())).empty())
    sbGoSearchClick();
}

void TSearchBar::GroupChanged() {
  if (!strip_.ShowsEveryGroup() || SearchBusy())
    return;
  strip_.ListAll();
  emit Searched();
}

// The signal's text is unused, since Request reads the same box. Keep leaves a pending timeout
// running. Restart counts 300 ms from this change: two changes at 0 and 200 ms that both restart
// it give one timeout, at 500 ms. Otherwise the pending timeout is cancelled.
void TSearchBar::Edit1Change(const QString&) {
  const TTimerAction action = strip_.TextChanged(Request(), kb_.Settings.AutoLocate);
  if (action == TTimerAction::Keep)
    return;
  Timer1_->stop();
  if (action == TTimerAction::Restart)
    Timer1_->start(300);
  else
    emit Searched();  // searched at once, or the whole list shown again
}

void TSearchBar::Timer1Timer() {
  Timer1_->stop();
  // A search that typing asked to stop is still ending: this one follows it, so that the
  // last text is the one searched.
  if (SearchBusy() && kb_.Operations().Flags().StopRequested) {
    Timer1_->start(10);
    return;
  }
  // The start(10) above also stored 10 as the interval; this puts 300 back for a later start()
  // without an argument.
  Timer1_->setInterval(300);
  sbGoSearchClick();
}

// Emits no Searched itself; for a search, sbGoSearchClick does so once GoSearch returns.
void TSearchBar::sbStopSearchClick() {
  strip_.Stop();
}

void TSearchBar::sbListAllClick() {
  strip_.ListAll();
  emit Searched();
}

void TSearchBar::mnCheckDupClick() {
  strip_.CheckDuplicates();
}

bool TSearchBar::SearchBusy() const {
  return strip_.Busy();
}

}  // namespace brindle::app
