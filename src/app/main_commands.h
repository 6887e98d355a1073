// TMainCommands: what the main window's menu entries, tool buttons and keys do with groups and
// posts. Each forwards to the core; the post is the one selected in the topic list, and posts
// open in the post window.
#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace brindle {
class TFrontEnd;
class TKnowledgeBase;
}  // namespace brindle

namespace brindle::postwindow {
class TForm2;
}  // namespace brindle::postwindow

namespace brindle::app {

class TClassForm;
class TDeletedPostsWindow;
class TFormImport;
class TGuideWindow;
class TTopicListView;

class TMainCommands final : public QObject {
  Q_OBJECT
 public:
  // `postWindow` gives the post window (made on its first call). `kb`, `frontEnd` and `list`
  // must outlive the commands; the dialogs are children of `window`.
  TMainCommands(TKnowledgeBase& kb, TFrontEnd& frontEnd, TTopicListView& list,
                std::function<postwindow::TForm2&()> postWindow, QWidget& window);

  // The new group dialog and the import window (after the core's start).
  void CreateDialogs();
  TFormImport* FormImport() const { return formImport_; }
  // The guide window, once Help › User's Guide has opened it.
  TGuideWindow* GuideWindow() const { return guideWindow_; }
  // The Deleted Posts window, once File › Deleted Posts... has opened it.
  TDeletedPostsWindow* DeletedPostsWindow() const { return deletedPosts_; }

  void mnNewCategoryClick();
  void mnDelCategoryClick();
  void sbViewFileClick();
  void piEditClick();
  // Enter on the list: Edit in a group that can change, View in a read-only one.
  void OpenSelectedPost();
  // "Go to its group": the selected hit's group becomes current with its post selected.
  void piGoToGroupClick();
  void sbNewClick();
  void piNewClick();
  void sbPasteClick();
  void piDeleteClick();
  void mnImportClick();
  void mnMakePackClick();
  void mnAboutClick();
  void mnHomePageClick();
  void mnUserReportClick();
  void mnDonateClick();
  void mnUserGuideClick();
  void piOpenPageClick();
  void mnSetUserPassClick();
  void mnShareServerClick();
  // Options › "Use this group for shared posts".
  void mnSharingGroupClick();
  void mnUploadAllClick();
  void mnShareDownloadClick();
  void piUploadOneClick();
  // Edit › Undo Delete (Ctrl+Z in the list): the last delete comes back, its post selected.
  void mnUndoDeleteClick();
  // File › Deleted Posts...
  void mnDeletedPostsClick();

 private:
  // Opens the selected hit of a search of every group by its group's rules; false when no
  // hit is selected.
  bool OpenSelectedHit(bool edit);

  TKnowledgeBase& kb_;
  TFrontEnd& frontEnd_;
  TTopicListView& list_;
  std::function<postwindow::TForm2&()> postWindow_;
  QWidget& window_;
  TClassForm* classForm_ = nullptr;
  TFormImport* formImport_ = nullptr;
  TGuideWindow* guideWindow_ = nullptr;
  TDeletedPostsWindow* deletedPosts_ = nullptr;  // made on first use
};

}  // namespace brindle::app
