// TForm1: the main window. It lays out its parts (the tool row, the search strip, the topic
// list above the preview pane, the status line, the skinned frame and the tray icon) and
// connects their controls to the parts that act on them; it keeps no knowledge-base state of
// its own. The parts: the topic list (TTopicListView), the search strip (TSearchBar), the
// group menu (TGroupMenu), the menus (TMainMenus), the search index (TIndexStatus) and the
// commands on groups and posts (TMainCommands).
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "postwindow/post_window_host.h"

class QKeySequence;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QSystemTrayIcon;

namespace brindle {
class TFrontEnd;
class TKnowledgeBase;
}  // namespace brindle

namespace brindle::ui {
class TFormTranslator;
class TQtFrontEnd;
class TStatusAnnouncer;
class TVistaForm;
}  // namespace brindle::ui

namespace brindle::postwindow {
class TForm2;
}  // namespace brindle::postwindow

namespace brindle::app {

class TGroupMenu;
class TIndexStatus;
class TMainCommands;
class TMovingCommands;
class TMainMenus;
class TOutsideChanges;
class TPreviewPane;
class TSearchBar;
class TToolRow;
class TTopicListView;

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

  // --- The parts and the window's own controls ---
  TToolRow* ToolBand() const { return toolBand_; }
  TSearchBar& SearchBar() const { return *searchBar_; }
  TTopicListView& List() const { return *list_; }
  TGroupMenu& GroupMenu() const { return *groupMenu_; }
  TMainMenus& Menus() const { return *menus_; }
  TIndexStatus& IndexStatus() const { return *indexStatus_; }
  TMainCommands& Commands() const { return *commands_; }
  TMovingCommands& Moving() const { return *moving_; }
  ui::TVistaForm* Frame() const { return frame_; }           // the skinned window frame
  TPreviewPane* Preview() const { return preview_; }         // under the list while it is on
  QSplitter* ListSplitter() const { return listSplitter_; }  // the list above the preview
  QLabel* Status() const { return status_; }
  QProgressBar* AnimateFind() const { return animateFind_; }
  QSystemTrayIcon* TrayIcon() const { return trayIcon_; }
  QMenu* mnPopupTray() const { return mnPopupTray_; }
  // The post window; created on the first call.
  postwindow::TForm2& PostWindow();

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // The keys of the search box and the topic view, and the hover reset over the view.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Gives the preview pane its share of the list area (the saved one, else two fifths).
  void PlacePreview();
  // The preview pane's height and share of the list area, for the next time it shows.
  void KeepPreviewPlace();
  void BuildLayout();
  QWidget* BuildStatusLine();
  void BuildFrame();
  void BuildTray();
  // The tool buttons, the menus and the list's menu reach their commands.
  void ConnectCommands();
  void UpdateCommandStates();
  void RestoreFromTray();
  void sbQuitClick();
  void mnPreviewPaneClick(bool on);
  // Every window in the desktop's own frame (on) or the skinned frame (off).
  void mnSystemFrameClick(bool on);

  // --- Keys (main_window_keys.cpp) ---
  void BuildKeys();
  // `key` runs `command` while the window is active.
  void AddKey(const QKeySequence& key, const std::function<void()>& command);
  void BuildToolButtonKeys();
  // Tab: the search strip, the list, the preview pane (when shown), the tool row's buttons.
  void BuildTabOrder();
  // Tool buttons the pointer has left lose their raised look (a menu closing, the pointer
  // moving over the list, send them no leave event of their own).
  void ResetToolButtonHover();

  TKnowledgeBase& kb_;
  TFrontEnd& frontEnd_;
  TIndexStatus* indexStatus_ = nullptr;
  TToolRow* toolBand_ = nullptr;
  TSearchBar* searchBar_ = nullptr;
  TTopicListView* list_ = nullptr;
  TPreviewPane* preview_ = nullptr;
  QSplitter* listSplitter_ = nullptr;
  QLabel* status_ = nullptr;
  ui::TStatusAnnouncer* statusAnnouncer_ = nullptr;
  QProgressBar* animateFind_ = nullptr;
  TMainMenus* menus_ = nullptr;
  TGroupMenu* groupMenu_ = nullptr;
  TMainCommands* commands_ = nullptr;
  TMovingCommands* moving_ = nullptr;
  ui::TVistaForm* frame_ = nullptr;
  QSystemTrayIcon* trayIcon_ = nullptr;
  QMenu* mnPopupTray_ = nullptr;
  postwindow::TForm2* postWindow_ = nullptr;
  ui::TFormTranslator* formTranslator_ = nullptr;
  // Reloads the list and the group menu when other programs change them.
  TOutsideChanges* outsideChanges_ = nullptr;
};

// Makes `frontEnd` ask its questions over `form` and show its status texts, group, list and
// long-operation changes in it.
void ShowFrontEndIn(ui::TQtFrontEnd& frontEnd, TForm1& form);

}  // namespace brindle::app
