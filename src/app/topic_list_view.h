// TTopicListView: the main window's topic list. It owns the table (TopicView) over its
// TTopicModel, the line shown in an empty list, and the list's context menu (PopupMenu1). The
// selection follows its post when the rows change (a post added above it, one deleted, a
// search, a reload), and the number column fits the numbers it shows.
#pragma once

#include <QObject>
#include <string>

class QAction;
class QLabel;
class QMenu;
class QPoint;
class QTableView;

namespace brindle {
class TFrontEnd;
class TKnowledgeBase;
class TGroupHits;
struct TGroupHit;
}  // namespace brindle

namespace brindle::app {

class TTopicModel;

class TTopicListView final : public QObject {
  Q_OBJECT
 public:
  // The table and the menu are children of `window`; `kb` and `frontEnd` must outlive them.
  TTopicListView(TKnowledgeBase& kb, TFrontEnd& frontEnd, QWidget& window);

  // The topic list's rows changed: the view catches up, the selection goes back to the
  // remembered post (none when it is not shown).
  void TopicViewChanged();
  // The line in an empty list area: how to make a group, or a post.
  void UpdateEmptyHint();
  // A group was made current: another group's list opens at its top (the newest post), with
  // the keyboard's row there; the same group reopened keeps its place.
  void GroupShown();
  // The entries of the context menu that change posts follow the current group.
  void EnableChanges(bool writable);

  // Shows the hits of a search of every group (`hits` must outlive that; the Group column
  // shows while they span groups), or with nullptr the topic list again.
  void ShowGroupHits(const TGroupHits* hits);
  bool ShowsGroupHits() const;
  // The selected hit while the hits of every group are shown; nullptr otherwise.
  const TGroupHit* SelectedHit() const;
  // The hits shown; nullptr while the topic list is shown.
  const TGroupHits* GroupHits() const;
  // The next rows of the topic list select the post `name` of the group folder `folder`
  // (Go to its group).
  void RememberSelection(const std::string& name, const std::string& folder);

  // The context menu by keyboard: under the selected row, else at the list's top.
  void PopupAtSelection();
  // Selects row `row` (-1: none), as a click does: the status line shows its post name.
  void SelectRow(int row);
  // Selects `row` without reporting it in the status line.
  void SelectRowQuietly(int row);
  int SelectedRow() const;
  // Selects the row of the post `name` when the view shows it, without reporting it in the
  // status line.
  void SelectPostNamed(const std::string& name);
  // The post name and title shown in the selected row of the current group's list; false when
  // none is selected, and while the hits of every group are shown (SelectedHit).
  bool SelectedPost(std::string& name, std::string& title) const;

  QTableView* TopicView() const { return TopicView_; }
  QLabel* EmptyHint() const { return EmptyHint_; }
  QMenu* PopupMenu1() const { return PopupMenu1_; }
  QAction* piView() const { return piView_; }
  QAction* piEdit() const { return piEdit_; }
  QAction* piNew() const { return piNew_; }
  QAction* piOpenPage() const { return piOpenPage_; }
  QAction* piDelete() const { return piDelete_; }
  QAction* piUploadOne() const { return piUploadOne_; }
  // "Go to its group": shown with the hits of every group.
  QAction* piGoToGroup() const { return piGoToGroup_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The list got the keyboard: the keyboard's row is the selected post's, and a screen
  // reader is told of that row (the table alone says nothing of the post).
  void AnnounceCurrentRow();
  void BuildTopicView(QWidget& window);
  void BuildTopicMenu(QWidget& window);
  // A click on a row: its post name in the status line.
  void TopicViewClick();
  // The selection changed by the user: remember its post, show its name.
  void TopicSelectionChanged();
  void RestoreSelection();
  // While the hits of every group are shown: the Group column while they span groups, and the
  // first hit selected when none is.
  void FollowGroupHits();
  // The number column as wide as the largest number shown.
  void FitNumberColumn();
  void TopicViewContextPopup(const QPoint& pos);

  TKnowledgeBase& kb_;
  TFrontEnd& frontEnd_;
  TTopicModel* model_ = nullptr;
  std::string shownGroupFolder_;  // the group GroupShown last saw
  QTableView* TopicView_ = nullptr;
  QLabel* EmptyHint_ = nullptr;
  QMenu* PopupMenu1_ = nullptr;
  QAction* piView_ = nullptr;
  QAction* piEdit_ = nullptr;
  QAction* piNew_ = nullptr;
  QAction* piOpenPage_ = nullptr;
  QAction* piDelete_ = nullptr;
  QAction* piUploadOne_ = nullptr;
  QAction* piGoToGroup_ = nullptr;
  // The post the user selected, and the group folder it belongs to.
  std::string selectedName_;
  std::string selectedFolder_;
  bool restoringSelection_ = false;  // selection changes made by the view itself
};

}  // namespace brindle::app
