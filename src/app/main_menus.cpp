/*
 * Builds the four menus of the main window and keeps their entries in step with the settings and
 * the current group. The constructor makes the entries, then adds mnemonics, keys and the menu
 * row, and connects the option entries last. ShowSettings copies the stored settings into the
 * check marks, and FollowCurrentGroup enables what the current group allows, so each has to be
 * called again when its source changes. The Language submenu stays empty until BuildLanguageMenu
 * fills it from the language files.
 */
#include "app/main_menus.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <utility>

#include "app/menu_entry.h"
#include "app/menu_row.h"
#include "catalogue/deleted_posts.h"
#include "catalogue/knowledge_base.h"
#include "ui/menu_mnemonics.h"
#include "ui/text_bridge.h"
#include "util/files.h"
#include "util/frontend.h"
#include "util/language_file.h"

namespace brindle::app {

using ui::Tr;

TMainMenus::TMainMenus(TKnowledgeBase& kb, TFrontEnd& frontEnd, QWidget& window, QWidget& menuBar)
    : QObject(&window), kb_(kb), frontEnd_(frontEnd) {
  // The four build calls come first: the mnemonics, the keys and the row all use the menus and
  // entries they make.
  BuildFileMenu(window);
  BuildEditMenu(window);
  BuildSettingMenu(window);
  BuildHelpMenu(window);
  for (QMenu* menu : {menuFile_, menuEdit_, menuSetting_, MenuHelp_})
    ui::AddMnemonics(*menu);
  AssignKeys(window);
  auto* row = new TMenuRow(menuBar);
  row->Add("File ", menuFile_);
  row->Add("Edit ", menuEdit_);
  row->Add("Options ", menuSetting_);
  row->Add("Help ", MenuHelp_);

  // Connected only after the entries were built: BuildSettingMenu checks both options, and an
  // earlier connection would write that starting state over the settings.
  connect(mnAutoSearch_, &QAction::toggled, this,
          [this](bool on) { kb_.Settings.AutoLocate = on; });
  connect(mnDelphiSyntax_, &QAction::toggled, this,
          [this](bool on) { kb_.Settings.DelphiSyntax = on; });
}

void TMainMenus::BuildFileMenu(QWidget& window) {
  menuFile_ = new QMenu(&window);
  menuFile_->setObjectName(QStringLiteral("menuFile"));
  QMenu& menu = *menuFile_;
  mnImport_ = AddMenuEntry(menu, "Import", "mnImport");
  mnImportFrom_ = AddMenuEntry(menu, "Import From...", "mnImportFrom");
  mnExport_ = AddMenuEntry(menu, "Export...", "mnExport");
  mnBackUp_ = AddMenuEntry(menu, "Back Up...", "mnBackUp");
  menu.addSeparator();
  mnNewCategory_ = AddMenuEntry(menu, "Add a new group", "mnNewCategory", "group.bmp");
  mnDelCategory_ = AddMenuEntry(menu, "Delete this group", "mnDelCategory");
  mnMakePack_ = AddMenuEntry(menu, "Park this group", "mnMakePack");
  menu.addSeparator();
  mnCheckDup_ = AddMenuEntry(menu, "Check Duplicate Posts", "mnCheckDup", "find.bmp");
  menu.addSeparator();
  mnSetUserPass_ = AddMenuEntry(menu, "Forum User Settings", "mnSetUserPass");
  mnUploadAll_ = AddMenuEntry(menu, "Upload This Group", "mnUploadAll");
  mnShareDownload_ = AddMenuEntry(menu, "Update Sharing Group", "mnShareDownload");
  menu.addSeparator();
  mnDeletedPosts_ = AddMenuEntry(menu, "Deleted Posts...", "mnDeletedPosts");
  menu.addSeparator();
  mnQuit_ = AddMenuEntry(menu, "Quit", "mnQuit", "quit.bmp");
}

void TMainMenus::BuildEditMenu(QWidget& window) {
  menuEdit_ = new QMenu(&window);
  menuEdit_->setObjectName(QStringLiteral("menuEdit"));
  mnUndoDelete_ = AddMenuEntry(*menuEdit_, "Undo Delete", "mnUndoDelete");
  // Shown in the menu; the list has the key, so that Ctrl+Z in the search box stays its own.
  mnUndoDelete_->setShortcut(QKeySequence::Undo);
  // With the widget context the key shown here does not act for the whole window. For the same
  // reason AssignKeys leaves this entry out.
  mnUndoDelete_->setShortcutContext(Qt::WidgetShortcut);
  // Whether a delete can be undone is asked each time the menu opens, so nothing has to update the
  // entry as posts are deleted or restored.
  connect(menuEdit_, &QMenu::aboutToShow, this,
          [this] { mnUndoDelete_->setEnabled(CanUndoDelete(kb_)); });
}

void TMainMenus::BuildSettingMenu(QWidget& window) {
  menuSetting_ = new QMenu(&window);
  menuSetting_->setObjectName(QStringLiteral("menuSetting"));
  QMenu& menu = *menuSetting_;
  mnAutoSearch_ = AddMenuEntry(menu, "Auto Locate", "mnAutoSearch");
  mnDelphiSyntax_ = AddMenuEntry(menu, "Highlight Delphi Keywords", "mnDelphiSyntax");
  // Both start checked; ShowSettings later replaces this with the stored values.
  for (QAction* option : {mnAutoSearch_, mnDelphiSyntax_}) {
    option->setCheckable(true);
    option->setChecked(true);
  }
  mnPreviewPane_ = AddMenuEntry(menu, "Preview pane", "mnPreviewPane");
  mnPreviewPane_->setCheckable(true);
  menu.addSeparator();
  mnBuildIndex_ = AddMenuEntry(menu, "Build search index", "mnBuildIndex");
  menu.addSeparator();
  mnSystemFrame_ = AddMenuEntry(menu, "Use the desktop's window frame", "mnSystemFrame");
  mnSystemFrame_->setCheckable(true);
  mnShareServer_ = AddMenuEntry(menu, "Sharing Server Address", "mnShareServer");
  mnSharingGroup_ = AddMenuEntry(menu, "Use this group for shared posts", "mnSharingGroup");
  // A submenu rather than an entry, made with addMenu, so its caption is translated here.
  mnLanguage_ = menu.addMenu(Tr("Language"));
  mnLanguage_->setObjectName(QStringLiteral("mnLanguage"));
}

void TMainMenus::BuildHelpMenu(QWidget& window) {
  MenuHelp_ = new QMenu(&window);
  MenuHelp_->setObjectName(QStringLiteral("MenuHelp"));
  QMenu& menu = *MenuHelp_;
  mnUserGuide_ = AddMenuEntry(menu, "User's Guide", "mnUserGuide");
  mnAbout_ = AddMenuEntry(menu, "About", "mnAbout");
  menu.addSeparator();
  mnHomePage_ = AddMenuEntry(menu, "Visit Home Page", "mnHomePage");
  mnUserReport_ = AddMenuEntry(menu, "Bugs Report", "mnUserReport");
  menu.addSeparator();
  mnDonate_ = AddMenuEntry(menu, "Donate", "mnDonate");
}

// Needs every entry in the table to exist, as the loop uses the pointers unchecked. A new key goes
// into the table; the loop does the rest.
void TMainMenus::AssignKeys(QWidget& window) {
  const std::pair<QAction*, QKeySequence> keys[] = {
      {mnImport_, QKeySequence(Qt::CTRL | Qt::Key_I)},
      {mnNewCategory_, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)},
      {mnUploadAll_, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U)},
      {mnQuit_, QKeySequence(Qt::CTRL | Qt::Key_Q)},
      {mnPreviewPane_, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)},
      {mnBuildIndex_, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B)},
      {mnUserGuide_, QKeySequence(QKeySequence::HelpContents)},
  };
  // The keys act while the menus are closed, through the window.
  for (const auto& [entry, key] : keys) {
    entry->setShortcut(key);
    window.addAction(entry);
  }
}

// A check mark that changes here emits toggled, and for the first two entries the connected
// handler writes the setting. That does no harm, since it is the value just read from it.
void TMainMenus::ShowSettings() {
  mnAutoSearch_->setChecked(kb_.Settings.AutoLocate);
  mnDelphiSyntax_->setChecked(kb_.Settings.DelphiSyntax);
  mnSystemFrame_->setChecked(kb_.Settings.SystemFrame);
  mnPreviewPane_->setChecked(kb_.Settings.PreviewPane);
}

void TMainMenus::FollowCurrentGroup() {
  const TGroupCatalogue& catalogue = kb_.Catalogue;
  // Neither the share group nor a system group. In the share group, for example, uploading,
  // parking and deleting are disabled while mnShareDownload_ is enabled; in a system group all of
  // these are disabled.
  const bool ordinary = !catalogue.IsShareGroup() && !catalogue.IsSysGroup();
  for (QAction* entry : {mnUploadAll_, mnCheckDup_, mnMakePack_, mnImport_, mnDelCategory_})
    entry->setEnabled(ordinary);
  mnShareDownload_->setEnabled(catalogue.IsShareGroup());
  // A parked group that is otherwise ordinary loses only this entry. Import stays enabled for it,
  // and TMainCommands::mnImportClick answers with a refusal.
  mnSharingGroup_->setEnabled(ordinary && !catalogue.IsParkedGroup());
}

void TMainMenus::BuildLanguageMenu() {
  // The old choices go first, so that a second call does not list the languages twice.
  mnLanguage_->clear();
  // The group makes the choices exclusive: checking one unchecks the one before.
  auto* choices = new QActionGroup(mnLanguage_);
  const auto addChoice = [&](const QString& text, const std::string& fileName) {
    QAction* choice = mnLanguage_->addAction(text);
    choice->setCheckable(true);
    // Compared by file name, extension included. If the stored language is no longer among the
    // files, no choice is checked.
    choice->setChecked(fileName == kb_.Settings.Language);
    choices->addAction(choice);
    // `fileName` is captured by value because the choice is triggered long after this method has
    // returned. The signal is triggered, not toggled, so the setChecked above does not count as a
    // choice by the user.
    connect(choice, &QAction::triggered, this, [this, fileName] { ChooseLanguage(fileName); });
  };
  // The empty file name stands for no translation and is stored in the setting like any other
  // choice.
  addChoice(Tr("As designed (no translation)"), {});
  for (const std::string& name : ListLanguageFiles(LanguageFolder()))
    addChoice(ui::PathToText(ChangeFileExt(name, "")), name);
}

void TMainMenus::ChooseLanguage(const std::string& fileName) {
  // Clicking the language already in use still triggers its entry; without this test the message
  // would appear though nothing changed.
  if (fileName == kb_.Settings.Language)
    return;
  // Only the setting changes. The texts already on screen keep their language, which is what the
  // message tells the user.
  kb_.Settings.Language = fileName;
  frontEnd_.ShowInfo(frontEnd_.Tr("The new language is used from the next start of the program."));
}

}  // namespace brindle::app
