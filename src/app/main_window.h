// TForm1: the main window. It shows the core's state (group menu, caption, topic view,
// status line) and forwards every command to the core; it keeps no knowledge-base state of
// its own beyond the widgets and the search strip's busy flag.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "postwindow/post_window_host.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QSocketNotifier;
class QSplitter;
class QSystemTrayIcon;
class QTableView;
class QTimer;
class QToolButton;

namespace brindle {
class TFrontEnd;
class TIndexUpkeep;
class TKnowledgeBase;
class TSearchStrip;
}  // namespace brindle

namespace brindle::ui {
class TFormTranslator;
}  // namespace brindle::ui

namespace brindle::postwindow {
class TForm2;
}  // namespace brindle::postwindow

namespace brindle::ui {
class TVistaForm;
}  // namespace brindle::ui

namespace brindle::app {

class TOutsideChanges;

class TClassForm;
class TFormImport;
class TPreviewPane;
class TTopicModel;

class TForm1 final : public QWidget, public postwindow::TPostWindowHost {
  Q_OBJECT
 public:
  // Builds the window over `kb`, which must outlive it. Call FormCreate() next.
  TForm1(TKnowledgeBase& kb, TFrontEnd& frontEnd);
  ~TForm1() override;

  // The start-up sequence: the core's start (settings, groups, the saved group), the
  // options' check marks, the tool button pictures, the tray icon; arms Timer1.
  void FormCreate();
  // The shutdown sequence: the window's place is kept, TempEdit.txt is deleted and
  // Setting.ini written (an error is shown); the tray icon goes.
  void FormDestroy();
  // Before the first show: the saved place when it fits today's screens, else the preferred
  // size fitted into the primary screen.
  void PlaceOnScreen();

  // --- What the front end forwards ---
  // The status line shows two blanks followed by `text`.
  void SetStatus(const QString& text);
  // The current group or the catalogue changed: group menu, caption, enabled commands.
  void GroupChanged();
  // The topic view's rows changed: the view catches up with the core.
  void TopicViewChanged();
  // A long operation started or ended: Stop and the busy indicator follow the core's runner.
  void LongOperationChanged();

  // --- The post window's host ---
  void SetMainSaveEnabled(bool on) override;
  QString SearchText() const override;
  bool HighlightDelphiKeywords() const override;

  // --- Commands (public so that tests drive exactly what the controls do) ---
  void sbQuitClick();
  void sbShowGroupClick();
  void GroupItemClick(int number);
  void mnNewCategoryClick();
  void mnDelCategoryClick();
  void sbViewFileClick();
  void piEditClick();
  void sbNewClick();
  void piNewClick();
  void sbPasteClick();
  void piDeleteClick();
  void TopicViewClick();
  void mnImportClick();
  void mnMakePackClick();
  void mnCheckDupClick();
  void mnAboutClick();
  void mnHomePageClick();
  void mnUserReportClick();
  void mnDonateClick();
  void mnUserGuideClick();
  void piOpenPageClick();
  void mnSetUserPassClick();
  void mnShareServerClick();
  void mnPreviewPaneClick(bool on);
  void mnUploadAllClick();
  void mnShareDownloadClick();
  void piUploadOneClick();
  void sbGoSearchClick();
  void Edit1Change(const QString& text);
  void Timer1Timer();
  void sbStopSearchClick();
  void sbListAllClick();
  void mnBuildIndexClick();
  // Every window in the desktop's own frame (on) or the skinned frame (off).
  void mnSystemFrameClick(bool on);

  // SearchBusy: a search or duplicate check runs.
  bool SearchBusy() const;
  // A search index is being built in the background.
  bool IndexBuildRunning() const;
  // The current group's index is being compared with its posts in the background (after the
  // group opened); full-text searches read every post meanwhile.
  bool IndexCheckRunning() const;

  // Selects row `row` of the topic view (-1: none), as a click does.
  void SelectRow(int row);
  int SelectedRow() const;

  // Controls, named as the commands name them.
  ui::TVistaForm* Frame = nullptr;  // the skinned window frame
  QWidget* ToolBand = nullptr;      // the row of tool buttons, in the frame's icon area
  QToolButton* sbQuit = nullptr;
  QToolButton* sbShowGroup = nullptr;
  QToolButton* sbListAll = nullptr;
  QToolButton* sbEditFile = nullptr;
  QToolButton* sbViewFile = nullptr;
  QToolButton* sbNew = nullptr;
  QToolButton* sbPaste = nullptr;
  QToolButton* sbStopSearch = nullptr;
  QToolButton* sbSave = nullptr;    // hidden; follows the post window's Save
  QToolButton* sbDivide = nullptr;  // hidden
  QWidget* ToolBarMenu = nullptr;
  QMenu* menuFile = nullptr;
  QMenu* menuSetting = nullptr;
  QMenu* MenuHelp = nullptr;
  QMenu* PopupGroup = nullptr;
  QMenu* PopupMenu1 = nullptr;  // the topic menu
  QMenu* mnPopupTray = nullptr;
  QAction* mnImport = nullptr;
  QAction* mnNewCategory = nullptr;
  QAction* mnDelCategory = nullptr;
  QAction* mnMakePack = nullptr;
  QAction* mnCheckDup = nullptr;
  QAction* mnSetUserPass = nullptr;
  QAction* mnUploadAll = nullptr;
  QAction* mnShareDownload = nullptr;
  QAction* mnQuit = nullptr;
  QAction* mnAutoSearch = nullptr;
  QAction* mnDelphiSyntax = nullptr;
  QAction* mnShareServer = nullptr;
  QAction* mnBuildIndex = nullptr;
  QAction* mnSystemFrame = nullptr;  // "Use the desktop's window frame"
  QAction* mnPreviewPane = nullptr;  // "Preview pane"
  QMenu* mnLanguage = nullptr;       // "Language": no translation, then one entry per file
  QAction* mnAbout = nullptr;
  QAction* mnHomePage = nullptr;
  QAction* mnUserReport = nullptr;
  QAction* mnDonate = nullptr;
  QAction* mnUserGuide = nullptr;
  QAction* piView = nullptr;
  QAction* piEdit = nullptr;
  QAction* piNew = nullptr;
  QAction* piOpenPage = nullptr;
  QAction* piDelete = nullptr;
  QAction* piUploadOne = nullptr;
  QLineEdit* Edit1 = nullptr;
  QToolButton* sbGoSearch = nullptr;
  QCheckBox* cbFullSearch = nullptr;
  QTableView* TopicView = nullptr;
  QLabel* Status = nullptr;
  QLabel* EmptyHint = nullptr;        // in the list area: what to do when it has nothing to show
  TPreviewPane* Preview = nullptr;    // under the list while "Preview pane" is on
  QSplitter* ListSplitter = nullptr;  // the list above the preview pane
  QProgressBar* AnimateFind = nullptr;
  QTimer* Timer1 = nullptr;
  QSystemTrayIcon* TrayIcon = nullptr;

  TFormImport* FormImport() const { return formImport_; }
  // The post window; created on the first call.
  postwindow::TForm2& PostWindow();

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // The keys of the search box and the topic view, and the hover reset over the view.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildFrame();
  // The tool row's look in the skinned frame (transparent) or the desktop's frame.
  void StyleToolBand(bool skinned);
  void BuildLayout();
  QWidget* BuildToolRow();
  QWidget* BuildSearchStrip();
  void BuildTopicView();
  QWidget* BuildStatusLine();
  void BuildMenus();
  void BuildTopicMenu();
  void BuildLanguageMenu();
  void ChooseLanguage(const std::string& fileName);
  void BuildTray();
  void LoadSkinPictures();
  void RebuildGroupMenu();
  void UpdateCommandStates();
  void TopicViewContextPopup(const QPoint& pos);
  void RestoreFromTray();
  // The post name and title shown in the selected row; false when none is selected.
  bool SelectedPost(std::string& name, std::string& title) const;

  // --- The search index (main_window_index.cpp) ---
  // While a worker builds or checks an index, the upkeep's Tick runs every 200 ms.
  void FollowIndexWorkers();
  // The folder watch follows the current group; its changes reach the index as they come.
  void WatchGroupFolder();

  // --- Keys (main_window_keys.cpp) ---
  void BuildKeys();
  // Enter on the list: Edit in a group that can change, View in a read-only one.
  void OpenSelectedPost();
  // Tool buttons the pointer has left lose their raised look (a menu closing, the pointer
  // moving over the list, send them no leave event of their own).
  void ResetToolButtonHover();

  // --- The topic view's selection and columns (main_window_list.cpp) ---
  // The selection changed by the user: remember its post, show its name.
  void TopicSelectionChanged();
  // After the rows changed: the selection goes back to the remembered post (none when it
  // is not shown).
  void RestoreSelection();
  // Selects `row` without reporting it in the status line.
  void SelectRowQuietly(int row);
  // The number column as wide as the largest number shown.
  void FitNumberColumn();
  // The line in an empty list area: how to make a group, or a post.
  void UpdateEmptyHint();

  TKnowledgeBase& kb_;
  TFrontEnd& frontEnd_;
  TTopicModel* model_ = nullptr;
  TClassForm* classForm_ = nullptr;
  TFormImport* formImport_ = nullptr;
  postwindow::TForm2* postWindow_ = nullptr;
  ui::TFormTranslator* formTranslator_ = nullptr;
  std::unique_ptr<TSearchStrip> searchStrip_;
  // The post the user selected, and the group folder it belongs to.
  std::string selectedName_;
  std::string selectedFolder_;
  bool restoringSelection_ = false;  // selection changes made by RestoreSelection
  std::unique_ptr<TIndexUpkeep> indexUpkeep_;
  QTimer* indexTimer_ = nullptr;
  QSocketNotifier* folderNotifier_ = nullptr;
  // Reloads the list and the group menu when other programs change them.
  TOutsideChanges* outsideChanges_ = nullptr;
};

}  // namespace brindle::app
