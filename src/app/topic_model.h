// The topic view's model: a virtual table over the core's topic list. Rows are asked from
// the core when the view shows them; only the row count is kept here.
#pragma once

#include <QAbstractTableModel>
#include <QCache>
#include <QStyledItemDelegate>

namespace brindle {
class TGroupHits;
class TTopicList;
}  // namespace brindle

namespace brindle::app {

class TTopicModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum TColumn {
    kNumberColumn = 0,
    kTitleColumn = 1,
    kNameColumn = 2,
    kGroupColumn = 3,  // the hit's group, while the hits of every group are shown
    kColumnCount = 4
  };
  // Whether a row is marked (a search or duplicate hit): a bool under this role.
  static constexpr int kMarkedRole = Qt::UserRole + 1;

  explicit TTopicModel(const TTopicList& topics, QObject* parent = nullptr);

  // The font the cells of `column` are drawn in.
  static QFont ColumnFont(int column);

  // Catches up with the core: takes its row count and repaints every row.
  void Sync();
  // Shows the hits of a search of every group (`hits` must outlive that), or with nullptr the
  // topic list again.
  void ShowGroupHits(const TGroupHits* hits);
  const TGroupHits* GroupHits() const { return hits_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  // The columns' names (the header is hidden; a screen reader reads them).
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  struct TRowText {
    QString Number, Title, Name, Group;
    bool Marked = false;
    bool Empty = true;  // the row shows nothing
  };
  const TRowText& RowText(int row) const;

  const TTopicList& topics_;
  const TGroupHits* hits_ = nullptr;
  int rows_ = 0;
  mutable QCache<int, TRowText> cache_;
};

// Draws the topic view's cells: the fonts and colours of each column, green marked titles,
// a red selected title.
class TTopicDelegate final : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace brindle::app
