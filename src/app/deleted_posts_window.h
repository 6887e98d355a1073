// TDeletedPostsWindow: File › Deleted Posts…, the posts and groups of the knowledge base that lie
// in the desktop's trash, newest first, with group, title, date of deletion and size. The chosen
// ones (several at once) are brought back (Restore, Enter) or removed from the trash for good
// after a question (Remove from Trash, Delete). The core decides everything
// (catalogue/deleted_posts.h); the window shows the rows and forwards the commands.
#pragma once

#include <QDialog>
#include <vector>

#include "catalogue/deleted_posts.h"

class QPushButton;
class QTableWidget;

namespace brindle {
class TKnowledgeBase;
}  // namespace brindle

namespace brindle::app {

class TDeletedPostsWindow final : public QDialog {
  Q_OBJECT
 public:
  // `kb` must outlive the window.
  TDeletedPostsWindow(TKnowledgeBase& kb, QWidget* parent);

  // Shows the trash's deletions as they are now, modally.
  void OpenDeletedPosts();
  // The rows again from the trash (after every command).
  void Refresh();

  QTableWidget* DeletedList() const { return list_; }
  QPushButton* btRestore() const { return restore_; }
  QPushButton* btErase() const { return erase_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The records of the chosen rows, in the rows' order.
  std::vector<TDeletedRecord> Chosen() const;
  void RestoreClick();
  void EraseClick();
  void FollowSelection();

  TKnowledgeBase& kb_;
  std::vector<TDeletedItem> items_;
  QTableWidget* list_ = nullptr;
  QPushButton* restore_ = nullptr;
  QPushButton* erase_ = nullptr;
};

}  // namespace brindle::app
