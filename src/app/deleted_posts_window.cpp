/*
 * Lists what DeletedItems finds and passes the chosen records to RestoreDeleted or EraseDeleted.
 * Refresh fills items_ and the table together, row n showing items_[n], and Chosen relies on that
 * match to turn selected rows back into records. Both commands end in another Refresh, so the list
 * shows the trash as it then is, whatever the command did. The buttons, a double click and the
 * keys caught by eventFilter share the same two click handlers.
 */
#include "app/deleted_posts_window.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <set>

#include "catalogue/knowledge_base.h"
#include "ui/text_bridge.h"
#include "ui/vista_form.h"

namespace brindle::app {

using ui::Tr;

namespace {

// The order must match the header labels set in the constructor; kColumnCount stays last because
// it is the number of columns.
enum TColumn { kGroupColumn, kTitleColumn, kDateColumn, kSizeColumn, kColumnCount };

// A size as the list shows it: bytes below 10 KB, else whole KB.
QString SizeText(int64_t bytes) {
  if (bytes < 10 * 1024)
    return QString::number(bytes) + QStringLiteral(" B");
  // Rounds to the nearest KB: 10751 bytes give 11263 / 1024 = 10 KB, 10752 bytes give 11264 / 1024
  // = 11 KB.
  return QString::number((bytes + 512) / 1024) + QStringLiteral(" KB");
}

// The item has no owner until setItem hands it to the table. Its flags leave out editing and
// dragging.
QTableWidgetItem* Cell(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  return item;
}

}  // namespace

TDeletedPostsWindow::TDeletedPostsWindow(TKnowledgeBase& kb, QWidget* parent)
    : QDialog(parent), kb_(kb) {
  setObjectName(QStringLiteral("DeletedPostsForm"));
  setWindowTitle(Tr("Deleted Posts"));
  auto* hint = new QLabel(
      Tr("Posts and groups of this knowledge base in the desktop's trash, newest first."), this);
  hint->setWordWrap(true);
  list_ = new QTableWidget(0, kColumnCount, this);
  list_->setObjectName(QStringLiteral("DeletedList"));
  list_->setHorizontalHeaderLabels({Tr("Group"), Tr("Title"), Tr("Deleted"), Tr("Size")});
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->verticalHeader()->hide();
  list_->setShowGrid(false);
  list_->horizontalHeader()->setSectionResizeMode(kTitleColumn, QHeaderView::Stretch);
  list_->setAccessibleName(Tr("Deleted Posts"));
  list_->installEventFilter(this);
  hint->setBuddy(list_);

  restore_ = new QPushButton(Tr("Restore"), this);
  restore_->setObjectName(QStringLiteral("btRestore"));
  restore_->setDefault(true);
  erase_ = new QPushButton(Tr("Remove from Trash"), this);
  erase_->setObjectName(QStringLiteral("btErase"));
  auto* closeButton = new QPushButton(Tr("Close"), this);
  closeButton->setObjectName(QStringLiteral("btClose"));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(restore_);
  buttons->addWidget(erase_);
  buttons->addWidget(closeButton);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 14, 16, 12);
  layout->addWidget(hint);
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);
  ui::FrameChildWindow(*this, TCaptionButtons{false, true, true}, true);
  resize(640, 400);

  connect(restore_, &QPushButton::clicked, this, &TDeletedPostsWindow::RestoreClick);
  connect(erase_, &QPushButton::clicked, this, &TDeletedPostsWindow::EraseClick);
  connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(list_, &QTableWidget::itemSelectionChanged, this, &TDeletedPostsWindow::FollowSelection);
  // A double click restores the whole selection; the row and column sent with the signal are not
  // used.
  connect(list_, &QTableWidget::cellDoubleClicked, this, &TDeletedPostsWindow::RestoreClick);
}

// The rows are filled before exec, which returns only when the window is closed.
void TDeletedPostsWindow::OpenDeletedPosts() {
  Refresh();
  list_->setFocus(Qt::OtherFocusReason);
  exec();
}

void TDeletedPostsWindow::Refresh() {
  items_ = DeletedItems(kb_);
  list_->clearContents();
  list_->setRowCount(static_cast<int>(items_.size()));
  for (int row = 0; row < list_->rowCount(); ++row) {
    const TDeletedItem& item = items_[static_cast<size_t>(row)];
    const TDeletedRecord& record = item.Record;
    const bool post = record.Kind == TDeletedRecord::TKind::Post;
    // The record's title is read only for a post; the row of a whole group is told apart by its
    // folder.
    const QString title = post ? ui::BytesToText(record.Title)
                               : Tr("(the whole group)") + QStringLiteral("  ") +
                                     ui::BytesToText(record.Group.Folder);
    list_->setItem(row, kGroupColumn, Cell(ui::BytesToText(record.Group.Name)));
    list_->setItem(row, kTitleColumn, Cell(title));
    list_->setItem(row, kDateColumn, Cell(ui::BytesToText(LocalTimeText(record.Time))));
    QTableWidgetItem* size = Cell(SizeText(item.Size));
    size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    list_->setItem(row, kSizeColumn, size);
  }
  list_->resizeColumnToContents(kGroupColumn);
  list_->resizeColumnToContents(kDateColumn);
  list_->resizeColumnToContents(kSizeColumn);
  // A row chosen in advance gives the keys and buttons something to act on at once.
  if (list_->rowCount() > 0)
    list_->selectRow(0);
  // Called directly as well, because a list that stays empty sends no selection signal to set the
  // buttons.
  FollowSelection();
}

std::vector<TDeletedRecord> TDeletedPostsWindow::Chosen() const {
  // The selection model need not give the rows in the order shown; the set sorts them.
  std::set<int> rows;
  for (const QModelIndex& index : list_->selectionModel()->selectedRows())
    rows.insert(index.row());
  std::vector<TDeletedRecord> chosen;
  for (const int row : rows) {
    // A row without a matching item is skipped, which keeps the index below in range.
    if (row >= 0 && row < static_cast<int>(items_.size()))
      chosen.push_back(items_[static_cast<size_t>(row)].Record);
  }
  return chosen;
}

void TDeletedPostsWindow::FollowSelection() {
  const bool any = list_->selectionModel()->hasSelection();
  restore_->setEnabled(any);
  erase_->setEnabled(any);
}

void TDeletedPostsWindow::RestoreClick() {
  // The records are copies, so they stay valid when Refresh replaces items_.
  const std::vector<TDeletedRecord> chosen = Chosen();
  if (chosen.empty())
    return;
  RestoreDeleted(kb_, chosen);
  Refresh();
}

void TDeletedPostsWindow::EraseClick() {
  const std::vector<TDeletedRecord> chosen = Chosen();
  if (chosen.empty())
    return;
  EraseDeleted(kb_, chosen);
  Refresh();
}

bool TDeletedPostsWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad's Enter arrives with KeypadModifier; with Ctrl, Shift or Alt held the keys go on
    // to the table.
    if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
      switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
          RestoreClick();
          // Returning true ends the event here, so Enter does not also press the dialog's default
          // button.
          return true;
        case Qt::Key_Delete:
          EraseClick();
          return true;
        default:
          break;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace brindle::app
