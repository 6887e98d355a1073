/*
 * Shows the posts of the current group, or the hits of a search over every group, in one table and
 * keeps a sensible row selected as the content changes. Two fields, selectedName_ and
 * selectedFolder_, remember the chosen post by name, because its row number moves with each filter
 * or reload. Updates run in a fixed order: the model first, then the selection, then column widths
 * and the empty hint. While restoringSelection_ is set, selection signals do not alter the
 * remembered post.
 */
#include "app/topic_list_view.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/menu_entry.h"
#include "app/topic_model.h"
#include "catalogue/knowledge_base.h"
#include "search/every_group_search.h"
#include "ui/menu_mnemonics.h"
#include "ui/text_bridge.h"
#include "util/frontend.h"

namespace brindle::app {

using ui::Tr;

namespace {

// The number column is never narrower than this.
constexpr int kMinNumberColumn = 50;

}  // namespace

TTopicListView::TTopicListView(TKnowledgeBase& kb, TFrontEnd& frontEnd, QWidget& window)
    : QObject(&window), kb_(kb), frontEnd_(frontEnd) {
  BuildTopicView(window);
  BuildTopicMenu(window);
}

void TTopicListView::BuildTopicView(QWidget& window) {
  TopicView_ = new QTableView(&window);
  TopicView_->setObjectName(QStringLiteral("TopicView"));
  model_ = new TTopicModel(kb_.TopicList, &window);
  TopicView_->setModel(model_);
  TopicView_->setItemDelegate(new TTopicDelegate(TopicView_));
  QHeaderView* columns = TopicView_->horizontalHeader();
  QHeaderView* rows = TopicView_->verticalHeader();
  columns->hide();
  rows->hide();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setDefaultSectionSize(24);
  columns->setSectionResizeMode(TTopicModel::kNumberColumn, QHeaderView::Fixed);
  columns->setSectionResizeMode(TTopicModel::kTitleColumn, QHeaderView::Stretch);
  columns->setSectionResizeMode(TTopicModel::kNameColumn, QHeaderView::Fixed);
  // Must come before the name column is set to 1 pixel below, since the header would otherwise
  // raise that width to its own minimum.
  columns->setMinimumSectionSize(1);
  TopicView_->setColumnWidth(TTopicModel::kNumberColumn, kMinNumberColumn);
  TopicView_->setColumnWidth(TTopicModel::kNameColumn, 1);
  TopicView_->setShowGrid(false);
  TopicView_->setWordWrap(false);
  TopicView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  TopicView_->setSelectionMode(QAbstractItemView::SingleSelection);
  TopicView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TopicView_->setFocusPolicy(Qt::StrongFocus);
  TopicView_->setTabKeyNavigation(false);  // Tab leaves the list rather than walk its cells
  TopicView_->setAccessibleName(Tr("Posts"));
  TopicView_->setContextMenuPolicy(Qt::CustomContextMenu);
  TopicView_->setFrameShape(QFrame::NoFrame);
  TopicView_->setStyleSheet(
      QStringLiteral("QTableView { background: rgb(255,255,241); color: rgb(0,48,156); "
                     "font-family: Tahoma; font-weight: bold; font-size: 16px; "
                     "border: 1px solid transparent; }"
                     "QTableView:focus { border: 1px dotted rgb(0,48,156); }"));

  EmptyHint_ = new QLabel(TopicView_->viewport());
  EmptyHint_->setObjectName(QStringLiteral("EmptyHint"));
  EmptyHint_->setAlignment(Qt::AlignCenter);
  EmptyHint_->setWordWrap(true);
  EmptyHint_->setStyleSheet(QStringLiteral("color: rgb(80,80,80); font-size: 14px;"));
  EmptyHint_->hide();
  auto* hintLayout = new QVBoxLayout(TopicView_->viewport());
  hintLayout->addWidget(EmptyHint_);

  TopicView_->installEventFilter(this);
  // Needed beside selectionChanged, which stays silent when the row clicked is already selected;
  // the click still puts the post's name back in the status line.
  connect(TopicView_, &QTableView::clicked, this, &TTopicListView::TopicViewClick);
  // Connected after setModel, which gives the view a new selection model; a connection made
  // earlier would listen to the old one.
  connect(TopicView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TTopicListView::TopicSelectionChanged);
  connect(TopicView_, &QTableView::customContextMenuRequested, this,
          &TTopicListView::TopicViewContextPopup);
}

void TTopicListView::BuildTopicMenu(QWidget& window) {
  PopupMenu1_ = new QMenu(&window);
  PopupMenu1_->setObjectName(QStringLiteral("PopupMenu1"));
  piView_ = AddMenuEntry(*PopupMenu1_, "View", "piView", "view.bmp");
  piEdit_ = AddMenuEntry(*PopupMenu1_, "Edit", "piEdit", "edit.bmp");
  piGoToGroup_ = AddMenuEntry(*PopupMenu1_, "Go to its group", "piGoToGroup");
  piGoToGroup_->setVisible(false);
  PopupMenu1_->addSeparator();
  piNew_ = AddMenuEntry(*PopupMenu1_, "Add a new post", "piNew", "add.bmp");
  PopupMenu1_->addSeparator();
  piOpenPage_ = AddMenuEntry(*PopupMenu1_, "打开对应的网页", "piOpenPage");
  piOpenPage_->setVisible(false);
  piDelete_ = AddMenuEntry(*PopupMenu1_, "Delete this post", "piDelete");
  PopupMenu1_->addSeparator();
  piUploadOne_ = AddMenuEntry(*PopupMenu1_, "Share this post", "piUploadOne");
  ui::AddMnemonics(*PopupMenu1_);
}

// The flag covers Sync and RestoreSelection, so a selection lost in the update does not erase the
// remembered name. FollowGroupHits stays outside because SelectRowQuietly ends by clearing the
// same flag.
void TTopicListView::TopicViewChanged() {
  restoringSelection_ = true;
  model_->Sync();
  RestoreSelection();
  restoringSelection_ = false;
  FollowGroupHits();
  FitNumberColumn();
  UpdateEmptyHint();
}

// Counts the group's entries, not the rows shown, so a search without hits in a filled group
// brings up no hint. The sharing group is tested before the general case, which would match it as
// well.
void TTopicListView::UpdateEmptyHint() {
  if (kb_.Catalogue.GroupCount() == 0) {
    EmptyHint_->setText(Tr("No groups yet: File > Add a new group"));
  } else if (kb_.Catalogue.HasCurrentGroup() && kb_.TopicList.Entries().Count() == 0 &&
             kb_.Catalogue.IsShareGroup()) {
    // Posts come into the sharing group from the server only.
    EmptyHint_->setText(
        Tr("No shared posts yet: File > Update Sharing Group downloads them from the server"));
  } else if (kb_.Catalogue.HasCurrentGroup() && kb_.TopicList.Entries().Count() == 0) {
    EmptyHint_->setText(
        Tr("No posts yet: Add+ (Ctrl+N) writes one, File > Import brings them from a folder"));
  } else {
    EmptyHint_->hide();
    return;
  }
  EmptyHint_->show();
}

bool TTopicListView::eventFilter(QObject* watched, QEvent* event) {
  // Deferred until the view has finished its own focus handling; the focus may have moved on by
  // then, hence the check in AnnounceCurrentRow.
  if (watched == TopicView_ && event->type() == QEvent::FocusIn)
    QTimer::singleShot(0, this, &TTopicListView::AnnounceCurrentRow);
  return QObject::eventFilter(watched, event);
}

void TTopicListView::AnnounceCurrentRow() {
  if (!TopicView_->hasFocus())
    return;
  // Without a selection (the list entered by Tab at its start), the row the arrows go on from.
  const int row = SelectedRow() >= 0 ? SelectedRow() : TopicView_->currentIndex().row();
  if (row < 0)
    return;
  const QModelIndex current = model_->index(row, TTopicModel::kTitleColumn);
  QItemSelectionModel* selection = TopicView_->selectionModel();
  // Moving the keyboard's row away and back makes the view send the screen reader its focus
  // event for the row's cell, as when the row is reached by the arrows.
  selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  // NoUpdate moves the current cell without touching the selection, so neither call reaches
  // TopicSelectionChanged.
  selection->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
}

void TTopicListView::GroupShown() {
  const std::string& folder = kb_.TopicList.GroupFolder();
  if (folder == shownGroupFolder_)
    return;
  shownGroupFolder_ = folder;
  TopicView_->scrollToTop();
  if (model_->rowCount() > 0) {
    // Makes the first row current but not selected: the arrows start there, and AnnounceCurrentRow
    // falls back on it.
    TopicView_->selectionModel()->setCurrentIndex(model_->index(0, TTopicModel::kTitleColumn),
                                                  QItemSelectionModel::NoUpdate);
  }
}

void TTopicListView::EnableChanges(bool writable) {
  piDelete_->setEnabled(writable);
  piUploadOne_->setEnabled(writable);
  piOpenPage_->setVisible(false);
}

int TTopicListView::SelectedRow() const {
  const QModelIndexList rows = TopicView_->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

// Acts like a choice by the user: the selection signals run, so the post is remembered. A negative
// row leaves nothing selected and, in a group's own list, forgets the post.
void TTopicListView::SelectRow(int row) {
  TopicView_->clearSelection();
  if (row < 0)
    return;
  TopicView_->selectRow(row);
  TopicViewClick();
}

// Null goes back to the current group's list. The flag keeps the model's switch from overwriting
// the remembered post, which RestoreSelection then selects again.
void TTopicListView::ShowGroupHits(const TGroupHits* hits) {
  restoringSelection_ = true;
  model_->ShowGroupHits(hits);
  restoringSelection_ = false;
  piGoToGroup_->setVisible(hits != nullptr);
  if (hits == nullptr) {
    // Also enables piUploadOne_ again, which the context menu disables while hits are shown and
    // does not enable itself.
    EnableChanges(!kb_.Catalogue.IsReadOnlyGroup());
    RestoreSelection();
  }
  FollowGroupHits();
  FitNumberColumn();
  UpdateEmptyHint();
}

void TTopicListView::FollowGroupHits() {
  const TGroupHits* hits = model_->GroupHits();
  if (hits == nullptr)
    return;
  // With the hits all in one group the column would repeat a single name; from two groups on it is
  // shown.
  TopicView_->setColumnHidden(TTopicModel::kGroupColumn, hits->GroupsWithHits() < 2);
  if (hits->Count() > 0 && SelectedRow() < 0)
    SelectRowQuietly(0);
}

bool TTopicListView::ShowsGroupHits() const {
  return model_->GroupHits() != nullptr;
}

const TGroupHits* TTopicListView::GroupHits() const {
  return model_->GroupHits();
}

// The result points into the hits now shown, so use it before they are replaced.
const TGroupHit* TTopicListView::SelectedHit() const {
  const TGroupHits* hits = model_->GroupHits();
  const int row = SelectedRow();
  if (hits == nullptr || row < 0 || row >= hits->Count())
    return nullptr;
  return &hits->Hits()[static_cast<size_t>(row)];
}

// Selects nothing by itself; the next RestoreSelection looks the name up, provided that `folder`
// is still the current group's.
void TTopicListView::RememberSelection(const std::string& name, const std::string& folder) {
  selectedName_ = name;
  selectedFolder_ = folder;
}

// Fails while group hits are shown, because the row then counts hits and not this group's posts.
// On failure both outputs keep their old values, so callers clear them if they must.
bool TTopicListView::SelectedPost(std::string& name, std::string& title) const {
  const int row = SelectedRow();
  if (row < 0 || ShowsGroupHits())
    return false;
  const auto shown = kb_.TopicList.TopicViewData(row);
  if (!shown)
    return false;
  name = shown->PostName;
  title = shown->Title;
  return true;
}

void TTopicListView::TopicViewClick() {
  std::string name, title;
  if (const TGroupHit* hit = SelectedHit())
    frontEnd_.SetStatus(model_->GroupHits()->GroupName(hit->Group) + ": " + hit->PostName);
  else if (SelectedPost(name, title))
    frontEnd_.SetStatus(name);
}

void TTopicListView::TopicSelectionChanged() {
  if (restoringSelection_)
    return;
  if (ShowsGroupHits()) {
    TopicViewClick();
    return;
  }
  std::string title;
  if (!SelectedPost(selectedName_, title))
    selectedName_.clear();
  selectedFolder_ = kb_.TopicList.GroupFolder();
  TopicViewClick();
}

void TTopicListView::SelectPostNamed(const std::string& name) {
  const TTopicList& topics = kb_.TopicList;
  const int index = topics.FindPostName(name);
  if (index < 0)
    return;
  // Unfiltered, a post's row is its entry index. Filtered, it is the position of the hit with that
  // index: with TopicIndex values 7, 4, 2 and index 4 the row is 1. A post that the filter leaves
  // out changes nothing.
  int row = topics.Filtered() ? -1 : index;
  for (int hit = 0; topics.Filtered() && hit < topics.Hits().Count() && row < 0; ++hit) {
    if (topics.Hits()[hit].TopicIndex == index)
      row = hit;
  }
  if (row >= 0)
    SelectRowQuietly(row);
}

void TTopicListView::RestoreSelection() {
  if (ShowsGroupHits())
    return;  // the hits stay as they are while they are shown
  const TTopicList& topics = kb_.TopicList;
  if (selectedFolder_ != topics.GroupFolder())
    selectedName_.clear();  // another group: its names mean other posts
  int row = -1;
  const int index = selectedName_.empty() ? -1 : topics.FindPostName(selectedName_);
  if (index >= 0 && !topics.Filtered()) {
    row = index;
  } else if (index >= 0) {
    for (int hit = 0; hit < topics.Hits().Count() && row < 0; ++hit) {
      if (topics.Hits()[hit].TopicIndex == index)
        row = hit;
    }
  }
  // Guards against a row beyond what the model holds at this moment.
  if (row >= model_->rowCount())
    row = -1;
  if (row == SelectedRow())
    return;
  // The row is worked out before this, because outside TopicViewChanged the clearing empties
  // selectedName_ through TopicSelectionChanged; selecting the row fills it again.
  TopicView_->clearSelection();
  if (row >= 0)
    TopicView_->selectRow(row);
}

void TTopicListView::SelectRowQuietly(int row) {
  // Runs before the flag is set, so clearing an existing selection still reaches
  // TopicSelectionChanged; the new row does not, which leaves the status line alone, and its name
  // is stored below by hand.
  TopicView_->clearSelection();
  if (row < 0 || row >= model_->rowCount())
    return;
  restoringSelection_ = true;
  TopicView_->selectRow(row);
  restoringSelection_ = false;
  if (ShowsGroupHits())
    return;
  std::string title;
  SelectedPost(selectedName_, title);
  selectedFolder_ = kb_.TopicList.GroupFolder();
}

// Measures as many zeros as the count has digits: 1234 entries give "0000". If that is 40 pixels
// wide the column gets 40 + 16 = 56; at 30 the sum is 46 and the minimum of 50 holds.
void TTopicListView::FitNumberColumn() {
  // The largest number a row shows is the entry count (the first entry's number).
  const QString widest(QString::number(kb_.TopicList.Entries().Count()).size(), u'0');
  const QFontMetrics metrics(TTopicModel::ColumnFont(TTopicModel::kNumberColumn));
  const int width = std::max(kMinNumberColumn, metrics.horizontalAdvance(widest) + 16);
  if (TopicView_->columnWidth(TTopicModel::kNumberColumn) != width)
    TopicView_->setColumnWidth(TTopicModel::kNumberColumn, width);
}

void TTopicListView::PopupAtSelection() {
  const int row = SelectedRow();
  const QRect shown =
      row < 0 ? QRect() : TopicView_->visualRect(model_->index(row, TTopicModel::kTitleColumn));
  // Without a selected row the rectangle is invalid and the menu opens at the list's top left
  // corner.
  TopicViewContextPopup(shown.isValid() ? shown.bottomLeft() : QPoint(0, 0));
}

void TTopicListView::TopicViewContextPopup(const QPoint& pos) {
  const bool writable = !kb_.Catalogue.IsReadOnlyGroup();
  // Set anew at each opening from the current group; for hits, the lines below then replace the
  // state of piEdit_ and piDelete_, while piNew_ keeps following the current group.
  for (QAction* change : {piNew_, piDelete_, piEdit_})
    change->setEnabled(writable);
  if (const TGroupHits* hits = model_->GroupHits()) {
    // A hit follows its own group's rules; the commands on the current group's posts wait.
    const TGroupHit* hit = SelectedHit();
    piEdit_->setEnabled(hit != nullptr && !hits->ReadOnly(hit->Group));
    piGoToGroup_->setEnabled(hit != nullptr);
    for (QAction* change : {piDelete_, piUploadOne_})
      change->setEnabled(false);
  }
  PopupMenu1_->popup(TopicView_->viewport()->mapToGlobal(pos));
}

}  // namespace brindle::app
