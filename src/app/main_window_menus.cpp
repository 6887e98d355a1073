// The main window's menus: "File ", "Options ", "Help ", the group menu and the topic menu.
#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <algorithm>

#include "app/main_window.h"
#include "app/outside_changes.h"
#include "app/preview_pane.h"
#include "app/skin_buttons.h"
#include "catalogue/knowledge_base.h"
#include "ui/menu_mnemonics.h"
#include "ui/text_bridge.h"
#include "ui/vista_style_man.h"
#include "util/files.h"
#include "util/frontend.h"
#include "util/language_file.h"

namespace brindle::app {

using ui::Tr;

namespace {

// An entry of `menu`; `picture`, when given, names the built-in tool picture shown beside it.
QAction* AddEntry(QMenu* menu, const char* text, const char* name, const char* picture = nullptr) {
  QAction* action = menu->addAction(Tr(text));
  // The object name is not translated, so an entry can be found by the same name in every
  // language.
  action->setObjectName(QString::fromLatin1(name));
  if (picture)
    action->setIcon(BuiltInPicture(picture));
  return action;
}

// The bar must already have a layout, since the button is added to it here.
QToolButton* MenuButton(QWidget* bar, const char* text, QMenu* menu) {
  auto* button = new QToolButton(bar);
  // Alt and the first letter opens the menu.
  button->setText(QStringLiteral("&") + Tr(text));
  // Clicking the button leaves the keyboard focus in the list or the search box.
  button->setFocusPolicy(Qt::NoFocus);
  button->setMenu(menu);
  // The menu opens on the press itself, with no delay and no separate arrow to hit.
  button->setPopupMode(QToolButton::InstantPopup);
  bar->layout()->addWidget(button);
  return button;
}

}  // namespace

// Builds the entries first, then the mnemonics, then the buttons, and connects the signals last.
// ToolBarMenu has to exist with its layout before the call, and BuildLanguageMenu and BuildKeys
// can run only after it, as they use the menus made here.
void TForm1::BuildMenus() {
  menuFile = new QMenu(this);
  menuFile->setObjectName(QStringLiteral("menuFile"));
  mnImport = AddEntry(menuFile, "Import", "mnImport");
  menuFile->addSeparator();
  mnNewCategory = AddEntry(menuFile, "Add a new group", "mnNewCategory", "group.bmp");
  mnDelCategory = AddEntry(menuFile, "Delete this group", "mnDelCategory");
  mnMakePack = AddEntry(menuFile, "Park this group", "mnMakePack");
  menuFile->addSeparator();
  mnCheckDup = AddEntry(menuFile, "Check Duplicate Posts", "mnCheckDup", "find.bmp");
  menuFile->addSeparator();
  mnSetUserPass = AddEntry(menuFile, "Forum User Settings", "mnSetUserPass");
  mnUploadAll = AddEntry(menuFile, "Upload This Group", "mnUploadAll");
  mnShareDownload = AddEntry(menuFile, "Update Sharing Group", "mnShareDownload");
  menuFile->addSeparator();
  mnQuit = AddEntry(menuFile, "Quit", "mnQuit", "quit.bmp");

  menuSetting = new QMenu(this);
  menuSetting->setObjectName(QStringLiteral("menuSetting"));
  mnAutoSearch = AddEntry(menuSetting, "Auto Locate", "mnAutoSearch");
  mnDelphiSyntax = AddEntry(menuSetting, "Highlight Delphi Keywords", "mnDelphiSyntax");
  for (QAction* option : {mnAutoSearch, mnDelphiSyntax}) {
    option->setCheckable(true);
    // Ticked before the toggled signals are connected at the end of the method, so this starting
    // state does not write into the settings.
    option->setChecked(true);
  }
  mnPreviewPane = AddEntry(menuSetting, "Preview pane", "mnPreviewPane");
  mnPreviewPane->setCheckable(true);
  menuSetting->addSeparator();
  mnBuildIndex = AddEntry(menuSetting, "Build search index", "mnBuildIndex");
  menuSetting->addSeparator();
  mnSystemFrame = AddEntry(menuSetting, "Use the desktop's window frame", "mnSystemFrame");
  mnSystemFrame->setCheckable(true);
  mnShareServer = AddEntry(menuSetting, "Sharing Server Address", "mnShareServer");
  // Created empty here; BuildLanguageMenu fills it.
  mnLanguage = menuSetting->addMenu(Tr("Language"));
  mnLanguage->setObjectName(QStringLiteral("mnLanguage"));

  MenuHelp = new QMenu(this);
  MenuHelp->setObjectName(QStringLiteral("MenuHelp"));
  mnUserGuide = AddEntry(MenuHelp, "User's Guide", "mnUserGuide");
  mnUserGuide->setShortcut(QKeySequence::HelpContents);
  mnAbout = AddEntry(MenuHelp, "About", "mnAbout");
  MenuHelp->addSeparator();
  mnHomePage = AddEntry(MenuHelp, "Visit Home Page", "mnHomePage");
  mnUserReport = AddEntry(MenuHelp, "Bugs Report", "mnUserReport");
  MenuHelp->addSeparator();
  mnDonate = AddEntry(MenuHelp, "Donate", "mnDonate");

  // Runs once all entries are in place, so that the letters are given out over the complete menus.
  for (QMenu* menu : {menuFile, menuSetting, MenuHelp})
    ui::AddMnemonics(*menu);
  MenuButton(ToolBarMenu, "File ", menuFile);
  MenuButton(ToolBarMenu, "Options ", menuSetting);
  MenuButton(ToolBarMenu, "Help ", MenuHelp);

  // Stays empty until RebuildGroupMenu fills it from the catalogue.
  PopupGroup = new QMenu(this);
  PopupGroup->setObjectName(QStringLiteral("PopupGroup"));

  connect(mnImport, &QAction::triggered, this, &TForm1::mnImportClick);
  connect(mnNewCategory, &QAction::triggered, this, &TForm1::mnNewCategoryClick);
  connect(mnDelCategory, &QAction::triggered, this, &TForm1::mnDelCategoryClick);
  connect(mnMakePack, &QAction::triggered, this, &TForm1::mnMakePackClick);
  connect(mnCheckDup, &QAction::triggered, this, &TForm1::mnCheckDupClick);
  connect(mnSetUserPass, &QAction::triggered, this, &TForm1::mnSetUserPassClick);
  connect(mnUploadAll, &QAction::triggered, this, &TForm1::mnUploadAllClick);
  connect(mnShareDownload, &QAction::triggered, this, &TForm1::mnShareDownloadClick);
  connect(mnQuit, &QAction::triggered, this, &TForm1::sbQuitClick);
  // The check boxes use toggled, not triggered: it also fires when code changes the tick with
  // setChecked, so the setting follows both ways of changing it.
  connect(mnAutoSearch, &QAction::toggled, this, [this](bool on) { kb_.Settings.AutoLocate = on; });
  connect(mnDelphiSyntax, &QAction::toggled, this,
          [this](bool on) { kb_.Settings.DelphiSyntax = on; });
  connect(mnBuildIndex, &QAction::triggered, this, &TForm1::mnBuildIndexClick);
  connect(mnShareServer, &QAction::triggered, this, &TForm1::mnShareServerClick);
  connect(mnUserGuide, &QAction::triggered, this, &TForm1::mnUserGuideClick);
  connect(mnSystemFrame, &QAction::toggled, this, &TForm1::mnSystemFrameClick);
  connect(mnPreviewPane, &QAction::toggled, this, &TForm1::mnPreviewPaneClick);
  connect(mnAbout, &QAction::triggered, this, &TForm1::mnAboutClick);
  connect(mnHomePage, &QAction::triggered, this, &TForm1::mnHomePageClick);
  connect(mnUserReport, &QAction::triggered, this, &TForm1::mnUserReportClick);
  connect(mnDonate, &QAction::triggered, this, &TForm1::mnDonateClick);
}

void TForm1::BuildLanguageMenu() {
  mnLanguage->clear();
  // The group is exclusive by default, so ticking one language removes the tick from the others.
  // It belongs to the submenu and is deleted with it.
  auto* choices = new QActionGroup(mnLanguage);
  const auto addChoice = [&](const QString& text, const std::string& fileName) {
    QAction* choice = mnLanguage->addAction(text);
    choice->setCheckable(true);
    // The tick comes from comparing file names. If the setting names a file that is not in the
    // language folder, no entry starts ticked.
    choice->setChecked(fileName == kb_.Settings.Language);
    choices->addAction(choice);
    // The file name is captured by value: the reference is gone by the time the user picks the
    // entry.
    connect(choice, &QAction::triggered, this, [this, fileName] { ChooseLanguage(fileName); });
  };
  addChoice(Tr("As designed (no translation)"), {});
  // The menu shows the name without its extension, while the setting stores the full file name,
  // which is what the comparison above needs.
  for (const std::string& name : ListLanguageFiles(LanguageFolder()))
    addChoice(ui::PathToText(ChangeFileExt(name, "")), name);
}

void TForm1::ChooseLanguage(const std::string& fileName) {
  // Picking the language already set changes nothing and shows no message.
  if (fileName == kb_.Settings.Language)
    return;
  // Only the setting changes. The menu texts were translated when the entries were built, so they
  // stay as they are in this run.
  kb_.Settings.Language = fileName;
  frontEnd_.ShowInfo(frontEnd_.Tr("The new language is used from the next start of the program."));
}

// The enabled states are not decided here: UpdateCommandStates sets some of them when the group
// changes, and TopicViewContextPopup sets others as the menu opens.
void TForm1::BuildTopicMenu() {
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  piView = AddEntry(PopupMenu1, "View", "piView", "view.bmp");
  piEdit = AddEntry(PopupMenu1, "Edit", "piEdit", "edit.bmp");
  PopupMenu1->addSeparator();
  piNew = AddEntry(PopupMenu1, "Add a new post", "piNew", "add.bmp");
  PopupMenu1->addSeparator();
  piOpenPage = AddEntry(PopupMenu1, "打开对应的网页", "piOpenPage");
  piOpenPage->setVisible(false);
  piDelete = AddEntry(PopupMenu1, "Delete this post", "piDelete");
  PopupMenu1->addSeparator();
  piUploadOne = AddEntry(PopupMenu1, "Share this post", "piUploadOne");
  ui::AddMnemonics(*PopupMenu1);
  connect(piView, &QAction::triggered, this, &TForm1::sbViewFileClick);
  connect(piEdit, &QAction::triggered, this, &TForm1::piEditClick);
  connect(piNew, &QAction::triggered, this, &TForm1::piNewClick);
  connect(piDelete, &QAction::triggered, this, &TForm1::piDeleteClick);
  connect(piOpenPage, &QAction::triggered, this, &TForm1::piOpenPageClick);
  connect(piUploadOne, &QAction::triggered, this, &TForm1::piUploadOneClick);
}

void TForm1::TopicViewContextPopup(const QPoint& pos) {
  // piEdit gets its state here and not in UpdateCommandStates. View is left alone, as reading is
  // possible in a read-only group too.
  const bool writable = !kb_.Catalogue.IsReadOnlyGroup();
  for (QAction* change : {piNew, piDelete, piEdit})
    change->setEnabled(writable);
  // The position is mapped from the viewport, which lies below the table's header; mapping from
  // the table itself would open the menu too high. popup() returns at once and the chosen action
  // arrives later by its signal.
  PopupMenu1->popup(TopicView->viewport()->mapToGlobal(pos));
}

// Refills the whole menu when the group changes. Clearing it deletes the old items together with
// their connections, so a click cannot reach an outdated number.
void TForm1::RebuildGroupMenu() {
  PopupGroup->clear();
  const int checked = kb_.CheckedGroupNumber();
  // The checked number counts only while there is a current group; without one, no item is ticked.
  const bool anyChecked = kb_.Catalogue.HasCurrentGroup();
  // Numbers start at 1 and separators use them up. With the groups A, "-" and B, the separator
  // takes 2 and B becomes mnUserItem3, whose click sends 3.
  for (int number = 1; number <= kb_.Catalogue.GroupCount(); ++number) {
    const std::string& name = kb_.Catalogue.Group(number).Name;
    if (name == "-") {
      PopupGroup->addSeparator();
      continue;
    }
    // Qt reads a single & in a menu text as the mark of a mnemonic, so each one in a group's name
    // is doubled: "C & D" is stored as "C && D" and shown with one &.
    QAction* item =
        PopupGroup->addAction(ui::BytesToText(name).replace(u'&', QStringLiteral("&&")));
    item->setObjectName(QStringLiteral("mnUserItem%1").arg(number));
    item->setData(number);
    item->setCheckable(true);
    if (anyChecked && number == checked) {
      item->setChecked(true);
      QFont bold = item->font();
      bold.setBold(true);
      item->setFont(bold);
    }
    // The number is captured by value, since the loop variable goes on changing while the items
    // are made.
    connect(item, &QAction::triggered, this, [this, number] { GroupItemClick(number); });
  }
  ui::AddMnemonics(*PopupGroup);
}

void TForm1::UpdateCommandStates() {
  const TGroupCatalogue& catalogue = kb_.Catalogue;
  // Two separate tests follow: whether the group is read-only decides the commands on posts, and
  // whether it is neither a share nor a system group decides those on the group as a whole.
  const bool writable = !catalogue.IsReadOnlyGroup();
  sbNew->setEnabled(writable);
  sbPaste->setEnabled(writable);
  piDelete->setEnabled(writable);
  piUploadOne->setEnabled(writable);
  const bool ordinary = !catalogue.IsShareGroup() && !catalogue.IsSysGroup();
  for (QAction* entry : {mnUploadAll, mnCheckDup, mnMakePack, mnImport, mnDelCategory}) {
    entry->setEnabled(ordinary);
  }
  // Updating needs a share group while uploading the group needs one that is not, so these two
  // entries are not enabled together.
  mnShareDownload->setEnabled(catalogue.IsShareGroup());
  piOpenPage->setVisible(false);
}

// Brings the window in line with the group that is now current: the folder watches first, then the
// menu, the command states, the hint for an empty list and the title.
void TForm1::GroupChanged() {
  WatchGroupFolder();
  // For a parked group the second path is empty in place of a group folder; the program folder is
  // passed in both cases.
  outsideChanges_->Watch({WithoutTrailingSlash(ProgramFolder()),
                          kb_.Catalogue.IsParkedGroup()
                              ? std::string()
                              : WithoutTrailingSlash(kb_.Catalogue.GroupFolder())});
  RebuildGroupMenu();
  UpdateCommandStates();
  UpdateEmptyHint();
  setWindowTitle(ui::BytesToText(kb_.CaptionText()));
}

void TForm1::sbShowGroupClick() {
  // The point (0, height) is the button's lower left corner, so the menu drops down right below
  // it.
  PopupGroup->popup(sbShowGroup->mapToGlobal(QPoint(0, sbShowGroup->height())));
}

void TForm1::mnPreviewPaneClick(bool on) {
  kb_.Settings.PreviewPane = on;
  // isHidden() asks whether the pane itself was hidden, not whether it is on the screen, so the
  // test also works before the window is shown. A pane that is already open keeps its size.
  if (on && Preview->isHidden()) {
    // The height it had, else two fifths of the list area.
    const int total = ListSplitter->height();
    // The multiplication has to come first, as 2 / 5 is 0 in integers. With no saved height, a
    // list area of 500 gives 500 * 2 / 5 = 200 for the preview and 300 for the list.
    const int height = kb_.Settings.PreviewHeight > 0 ? kb_.Settings.PreviewHeight : total * 2 / 5;
    // A saved height can exceed the present area after the window was made smaller: 500 - 600
    // would be -100, so the list's share is held at 1 or more.
    ListSplitter->setSizes({std::max(1, total - height), height});
  } else if (!on && !Preview->isHidden()) {
    // Read before the pane is hidden below, while its height is still the one the user left.
    kb_.Settings.PreviewHeight = Preview->height();  // for the next time it is turned on
  }
  // The pane is made visible before it is asked to show the selected post. When it is turned off,
  // its content is cleared.
  Preview->setVisible(on);
  if (on)
    Preview->ShowSelectedPost();
  else
    Preview->clear();
}

// The choice is stored and also passed to the style manager at once, unlike a new language, which
// waits for the next start.
void TForm1::mnSystemFrameClick(bool on) {
  kb_.Settings.SystemFrame = on;
  ui::TVistaStyleMan::Instance().SetSystemFrame(on);
}

}  // namespace brindle::app
