/*
 * Feeds a table view from one of two sources: the topic list, or the hits of a search of every
 * group while a pointer to them is set. The row count is held here and brought up to date by Sync,
 * which tells the view. A row's text is fetched on its first request and kept until the next Sync
 * or until the cache drops it.
 */
#include "app/topic_model.h"

#include <QColor>
#include <QFont>
#include <algorithm>
#include <memory>

#include "catalogue/topic_list.h"
#include "search/every_group_search.h"
#include "ui/text_bridge.h"

namespace brindle::app {

namespace {

constexpr int kCachedRows = 512;

QFont TahomaBold(int points) {
  QFont font(QStringLiteral("Tahoma"));
  font.setBold(true);
  font.setPointSize(points);
  return font;
}

}  // namespace

TTopicModel::TTopicModel(const TTopicList& topics, QObject* parent)
    : QAbstractTableModel(parent), topics_(topics), cache_(kCachedRows) {
  rows_ = topics_.ViewRowCount();
}

void TTopicModel::Sync() {
  // Goes first: the signals below can make the view ask for data at once, and old text would
  // answer.
  cache_.clear();
  const int rows = std::max(0, hits_ != nullptr ? hits_->Count() : topics_.ViewRowCount());
  if (rows > rows_) {
    // Rows are added or taken at the end, wherever the change really was: from 5 to 8 rows, rows 5
    // to 7 are inserted, and the dataChanged below refreshes the shifted ones. So the view's
    // selection stays on a row number, not on a post.
    beginInsertRows({}, rows_, rows - 1);
    rows_ = rows;
    endInsertRows();
  } else if (rows < rows_) {
    beginRemoveRows({}, rows, rows_ - 1);
    rows_ = rows;
    endRemoveRows();
  }
  if (rows_ > 0)
    emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
}

void TTopicModel::ShowGroupHits(const TGroupHits* hits) {
  if (hits_ != hits) {
    // A reset, since the column count changes with the source; starting from 0 rows, Sync then
    // inserts all the new ones.
    beginResetModel();
    hits_ = hits;
    rows_ = 0;
    cache_.clear();
    endResetModel();
  }
  Sync();
}

QFont TTopicModel::ColumnFont(int column) {
  return TahomaBold(column == kTitleColumn ? 11 : 8);
}

int TTopicModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int TTopicModel::columnCount(const QModelIndex& parent) const {
  // The Group column exists only while the hits of every group are shown.
  if (parent.isValid())
    return 0;
  // The Group column is the last, so its index, 3, is also the count of the columns before it.
  return hits_ != nullptr ? kColumnCount : kGroupColumn;
}

// The reference points into the cache: use it before asking for another row, which may evict it. A
// row its source lacks is cached too, with Empty set.
const TTopicModel::TRowText& TTopicModel::RowText(int row) const {
  if (const TRowText* cached = cache_.object(row))
    return *cached;
  auto text = std::make_unique<TRowText>();
  if (hits_ != nullptr) {
    if (row < hits_->Count()) {
      const TGroupHit& hit = hits_->Hits()[static_cast<size_t>(row)];
      text->Number = QString::number(hit.Number);
      text->Title = ui::BytesToText(hit.Title);
      text->Name = ui::BytesToText(hit.PostName);
      text->Group = ui::BytesToText(hits_->GroupName(hit.Group));
      text->Marked = true;
      text->Empty = false;
    }
  } else if (const auto data = topics_.TopicViewData(row)) {
    text->Number = QString::number(data->Number);
    text->Title = ui::BytesToText(data->Title);
    text->Name = ui::BytesToText(data->PostName);
    text->Marked = data->Marked;
    text->Empty = false;
  }
  // The cache owns the row from here; at the default cost of 1 it fits, so insert does not delete
  // it on the spot.
  TRowText* stored = text.release();
  cache_.insert(row, stored);
  return *stored;
}

QVariant TTopicModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_)
    return {};
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole: {
      const TRowText& text = RowText(index.row());
      if (text.Empty)
        return {};
      if (column == kNumberColumn)
        return text.Number;
      if (column == kTitleColumn)
        return text.Title;
      if (column == kGroupColumn)
        return text.Group;
      return text.Name;
    }
    case kMarkedRole:
      return RowText(index.row()).Marked;
    case Qt::FontRole:
      return ColumnFont(column);
    case Qt::ForegroundRole:
      if (column != kTitleColumn)
        return QColor(80, 80, 80);
      return RowText(index.row()).Marked ? QColor(0, 128, 0) : QColor(0, 48, 124);
    case Qt::TextAlignmentRole:
      return column == kNameColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                   : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
      return {};
  }
}

QVariant TTopicModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
    return QAbstractTableModel::headerData(section, orientation, role);
  switch (section) {
    case kNumberColumn:
      return ui::Tr("Number");
    case kTitleColumn:
      return ui::Tr("Title");
    case kNameColumn:
      return ui::Tr("Post name");
    case kGroupColumn:
      return ui::Tr("Group");
    default:
      return {};
  }
}

void TTopicDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  // The selected row keeps a light background; its title turns red.
  option->palette.setColor(QPalette::Highlight, QColor(255, 228, 196));
  // The base class puts the ForegroundRole colour in the palette's Text, not in HighlightedText,
  // so it is copied here for the other columns to keep their grey when selected.
  option->palette.setColor(QPalette::HighlightedText,
                           index.column() == TTopicModel::kTitleColumn
                               ? QColor(255, 0, 0)
                               : qvariant_cast<QColor>(index.data(Qt::ForegroundRole)));
}

}  // namespace brindle::app
