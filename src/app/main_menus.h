// TMainMenus: the main window's "File ", "Edit ", "Options " and "Help " menus, opened by buttons
// in the tool row. The options write the knowledge base's settings; the other entries are connected
// to their commands by the window.
#pragma once

#include <QObject>
#include <string>

class QAction;
class QMenu;

namespace brindle {
class TFrontEnd;
class TKnowledgeBase;
}  // namespace brindle

namespace brindle::app {

class TMainMenus final : public QObject {
  Q_OBJECT
 public:
  // The menus are children of `window`, their buttons go into `menuBar`; `kb` and `frontEnd`
  // must outlive them.
  TMainMenus(TKnowledgeBase& kb, TFrontEnd& frontEnd, QWidget& window, QWidget& menuBar);

  // The options' check marks from the settings (after the core's start).
  void ShowSettings();
  // The entries follow the kind of the current group (shared, parked, system).
  void FollowCurrentGroup();
  // Options › Language: no translation, then one entry per language file.
  void BuildLanguageMenu();

  QMenu* menuFile() const { return menuFile_; }
  QMenu* menuEdit() const { return menuEdit_; }
  QMenu* menuSetting() const { return menuSetting_; }
  QMenu* MenuHelp() const { return MenuHelp_; }
  QMenu* mnLanguage() const { return mnLanguage_; }
  QAction* mnImport() const { return mnImport_; }
  QAction* mnImportFrom() const { return mnImportFrom_; }
  QAction* mnExport() const { return mnExport_; }
  QAction* mnBackUp() const { return mnBackUp_; }
  QAction* mnNewCategory() const { return mnNewCategory_; }
  QAction* mnDelCategory() const { return mnDelCategory_; }
  QAction* mnMakePack() const { return mnMakePack_; }
  QAction* mnCheckDup() const { return mnCheckDup_; }
  QAction* mnSetUserPass() const { return mnSetUserPass_; }
  QAction* mnUploadAll() const { return mnUploadAll_; }
  QAction* mnShareDownload() const { return mnShareDownload_; }
  QAction* mnQuit() const { return mnQuit_; }
  QAction* mnDeletedPosts() const { return mnDeletedPosts_; }  // "Deleted Posts..."
  // "Undo Delete": its key, Ctrl+Z, is the list's (main_window_keys.cpp); the entry is enabled
  // while a delete of this run can be undone.
  QAction* mnUndoDelete() const { return mnUndoDelete_; }
  QAction* mnAutoSearch() const { return mnAutoSearch_; }
  QAction* mnDelphiSyntax() const { return mnDelphiSyntax_; }
  QAction* mnPreviewPane() const { return mnPreviewPane_; }
  QAction* mnBuildIndex() const { return mnBuildIndex_; }
  QAction* mnSystemFrame() const { return mnSystemFrame_; }  // "Use the desktop's window frame"
  QAction* mnShareServer() const { return mnShareServer_; }
  QAction* mnSharingGroup() const { return mnSharingGroup_; }  // the group shared posts go to
  QAction* mnUserGuide() const { return mnUserGuide_; }
  QAction* mnAbout() const { return mnAbout_; }
  QAction* mnHomePage() const { return mnHomePage_; }
  QAction* mnUserReport() const { return mnUserReport_; }
  QAction* mnDonate() const { return mnDonate_; }

 private:
  void BuildFileMenu(QWidget& window);
  void BuildEditMenu(QWidget& window);
  void BuildSettingMenu(QWidget& window);
  void BuildHelpMenu(QWidget& window);
  // The entries' own keys, which work from `window` while the menus are closed.
  void AssignKeys(QWidget& window);
  void ChooseLanguage(const std::string& fileName);

  TKnowledgeBase& kb_;
  TFrontEnd& frontEnd_;
  QMenu* menuFile_ = nullptr;
  QMenu* menuEdit_ = nullptr;
  QMenu* menuSetting_ = nullptr;
  QMenu* MenuHelp_ = nullptr;
  QMenu* mnLanguage_ = nullptr;
  QAction* mnImport_ = nullptr;
  QAction* mnImportFrom_ = nullptr;
  QAction* mnExport_ = nullptr;
  QAction* mnBackUp_ = nullptr;
  QAction* mnNewCategory_ = nullptr;
  QAction* mnDelCategory_ = nullptr;
  QAction* mnMakePack_ = nullptr;
  QAction* mnCheckDup_ = nullptr;
  QAction* mnSetUserPass_ = nullptr;
  QAction* mnUploadAll_ = nullptr;
  QAction* mnShareDownload_ = nullptr;
  QAction* mnQuit_ = nullptr;
  QAction* mnDeletedPosts_ = nullptr;
  QAction* mnUndoDelete_ = nullptr;
  QAction* mnAutoSearch_ = nullptr;
  QAction* mnDelphiSyntax_ = nullptr;
  QAction* mnPreviewPane_ = nullptr;
  QAction* mnBuildIndex_ = nullptr;
  QAction* mnSystemFrame_ = nullptr;
  QAction* mnShareServer_ = nullptr;
  QAction* mnSharingGroup_ = nullptr;
  QAction* mnUserGuide_ = nullptr;
  QAction* mnAbout_ = nullptr;
  QAction* mnHomePage_ = nullptr;
  QAction* mnUserReport_ = nullptr;
  QAction* mnDonate_ = nullptr;
};

}  // namespace brindle::app
