// The topic view's selection follows its post when the rows change (a post added above it,
// one deleted, a search, a reload), and the number column fits the numbers it shows.
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>
#include <algorithm>

#include "app/main_window.h"
#include "app/preview_pane.h"
#include "app/topic_model.h"
#include "catalogue/knowledge_base.h"
#include "ui/text_bridge.h"

namespace brindle::app {

using ui::Tr;

namespace {

// The number column is never narrower than this.
constexpr int kMinNumberColumn = 50;

}  // namespace

void TForm1::TopicViewChanged() {
  restoringSelection_ = true;
  model_->Sync();
  RestoreSelection();
  restoringSelection_ = false;
  FitNumberColumn();
  UpdateEmptyHint();
  Preview->SelectionMoved();  // the same row may now hold another post
}

void TForm1::UpdateEmptyHint() {
  if (kb_.Catalogue.GroupCount() == 0) {
    EmptyHint->setText(Tr("No groups yet: File > Add a new group"));
  } else if (kb_.Catalogue.HasCurrentGroup() && kb_.TopicList.Entries().Count() == 0) {
    EmptyHint->setText(
        Tr("No posts yet: Add+ (Ctrl+N) writes one, File > Import brings them from a folder"));
  } else {
    EmptyHint->hide();
    return;
  }
  EmptyHint->show();
}

void TForm1::TopicSelectionChanged() {
  if (restoringSelection_)
    return;
  std::string title;
  if (!SelectedPost(selectedName_, title))
    selectedName_.clear();
  selectedFolder_ = kb_.TopicList.GroupFolder();
  TopicViewClick();
}

void TForm1::RestoreSelection() {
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
  if (row >= model_->rowCount())
    row = -1;
  if (row == SelectedRow())
    return;
  TopicView->clearSelection();
  if (row >= 0)
    TopicView->selectRow(row);
}

void TForm1::SelectRowQuietly(int row) {
  TopicView->clearSelection();
  if (row < 0 || row >= model_->rowCount())
    return;
  restoringSelection_ = true;
  TopicView->selectRow(row);
  restoringSelection_ = false;
  std::string title;
  SelectedPost(selectedName_, title);
  selectedFolder_ = kb_.TopicList.GroupFolder();
}

void TForm1::FitNumberColumn() {
  // The largest number a row shows is the entry count (the first entry's number).
  const QString widest(QString::number(kb_.TopicList.Entries().Count()).size(), u'0');
  const QFontMetrics metrics(TTopicModel::ColumnFont(TTopicModel::kNumberColumn));
  const int width = std::max(kMinNumberColumn, metrics.horizontalAdvance(widest) + 16);
  if (TopicView->columnWidth(TTopicModel::kNumberColumn) != width)
    TopicView->setColumnWidth(TTopicModel::kNumberColumn, width);
}

}  // namespace brindle::app
