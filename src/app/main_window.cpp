/*
 * Assembles the program's main window and wires its parts together: the parts do the work, while
 * the window passes signals and the core's change notices between them. The constructor builds
 * widgets, menus, command objects, keys and frame. FormCreate() then starts the core and fills in
 * what depends on its settings, and FormDestroy() saves the window's place and shuts the core
 * down. ShowFrontEndIn() routes the front end's notices into SetStatus(), GroupChanged(),
 * TopicViewChanged() and LongOperationChanged(), which bring the controls in line with the core
 * again.
 */
#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>

#include "app/group_menu.h"
#include "app/hit_group.h"
#include "app/index_status.h"
#include "app/main_commands.h"
#include "app/main_menus.h"
#include "app/moving_commands.h"
#include "app/outside_changes.h"
#include "app/preview_pane.h"
#include "app/search_bar.h"
#include "app/skin_buttons.h"
#include "app/tool_row.h"
#include "app/topic_list_view.h"
#include "app/window_place.h"
#include "catalogue/knowledge_base.h"
#include "catalogue/parking.h"
#include "catalogue/post_operations.h"
#include "posttext/shown_group.h"
#include "postwindow/post_window.h"
#include "search/group_hit_post.h"
#include "search/topic_search.h"
#include "ui/accessibility.h"
#include "ui/form_translator.h"
#include "ui/frame_pictures.h"
#include "ui/menu_mnemonics.h"
#include "ui/menu_skin.h"
#include "ui/qt_frontend.h"
#include "ui/text_bridge.h"
#include "ui/translate.h"
#include "ui/vista_form.h"
#include "ui/vista_style_man.h"
#include "util/error_text.h"
#include "util/files.h"
#include "util/program_folder.h"
#include "util/version.h"

namespace brindle::app {

using ui::Tr;

// The order of construction matters: BuildLayout() hands indexStatus_ to the search strip, the
// menus put their buttons into the tool band, the commands take the list, and ConnectCommands()
// dereferences all of these. The post window is passed to the commands as a callable, so it is
// created only when a command first asks for it.
TForm1::TForm1(TKnowledgeBase& kb, TFrontEnd& frontEnd) : kb_(kb), frontEnd_(frontEnd) {
  setObjectName(QStringLiteral("Form1"));
  ui::InstallAccessibleWindows();
  ui::UseTranslator(&frontEnd_.Translator);
  setWindowTitle(QString::fromUtf8(kProgramTitle));
  indexStatus_ = new TIndexStatus(kb_, this);
  BuildLayout();
  menus_ = new TMainMenus(kb_, frontEnd_, *this, *toolBand_->ToolBarMenu());
  groupMenu_ = new TGroupMenu(kb_, *this);
  commands_ = new TMainCommands(
      kb_, frontEnd_, *list_, [this]() -> postwindow::TForm2& { return PostWindow(); }, *this);
  moving_ = new TMovingCommands(kb_, frontEnd_, *this);
  ConnectCommands();
  BuildKeys();
  // The first callable tells whether this program is itself at work, with an operation running or
  // the write lock held; the second catches up with what others wrote. GroupChanged() says which
  // folders to watch.
  outsideChanges_ =
      new TOutsideChanges([this] { return kb_.Operations().Busy() || kb_.WriteLockHeld(); },
                          [this] { kb_.CatchUpWithOtherWriters(); }, this);
  // The tray menu is missing here because it does not exist before BuildTray(), which skins it
  // itself.
  for (QMenu* menu : {menus_->menuFile(), menus_->menuEdit(), menus_->menuSetting(),
                      menus_->MenuHelp(), groupMenu_->PopupGroup(), list_->PopupMenu1()}) {
    ui::SkinMenu(*menu);
  }
  resize(782, 590);
  // PlaceOnScreen() lowers this minimum again when the place it finds is smaller.
  setMinimumSize(600, 310);
  BuildFrame();
}

// The translator belongs to the front end but is registered for the whole program. It is
// unregistered only if it is still this front end's, so a translator registered by someone else in
// the meantime stays in use.
TForm1::~TForm1() {
  if (ui::Translator() == &frontEnd_.Translator)
    ui::UseTranslator(nullptr);
}

void TForm1::BuildLayout() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  toolBand_ = new TToolRow(this);
  layout->addWidget(toolBand_);
  searchBar_ = new TSearchBar(kb_, *indexStatus_, this);
  layout->addWidget(searchBar_);
  list_ = new TTopicListView(kb_, frontEnd_, *this);
  // The pane does not know where a post comes from; it calls this function for the selected post's
  // text, its group and its name. An empty result means that nothing is selected. `maxBytes` is
  // passed on to the reading functions as the limit on the text.
  preview_ = new TPreviewPane(
      kb_, frontEnd_, *this,
      [this](size_t maxBytes) -> std::optional<TPreviewPane::TShownPost> {
        // A hit of a search over every group comes first, because its post may lie in another
        // group than the current one. A selected hit implies that the list has a set of hits, so
        // GroupHits() is dereferenced without a test.
        if (const TGroupHit* hit = list_->SelectedHit()) {
          const TGroupHits& hits = *list_->GroupHits();
          return TPreviewPane::TShownPost{ReadGroupHitText(hits, *hit, maxBytes),
                                          ShownGroupOfHit(kb_.Catalogue, hits, *hit),
                                          SearchedPostName(hit->PostName)};
        }
        std::string name, title;
        if (!list_->SelectedPost(name, title))
          return std::nullopt;
        return TPreviewPane::TShownPost{ReadPostText(kb_, name, maxBytes),
                                        CurrentShownGroup(kb_.Catalogue), name};
      },
      this);
  preview_->setObjectName(QStringLiteral("Preview"));
  // Hidden explicitly, so that the splitter does not show the pane along with itself and
  // isHidden() stays true until the option turns the pane on. mnPreviewPaneClick() and
  // FormDestroy() test that flag.
  preview_->hide();
  QTableView* topicView = list_->TopicView();
  // The connection belongs to the selection model the view has now. A later setModel() on the view
  // would give it a new selection model, and the preview would no longer follow the selection.
  connect(topicView->selectionModel(), &QItemSelectionModel::selectionChanged, preview_,
          &TPreviewPane::SelectionMoved);
  listSplitter_ = new QSplitter(Qt::Vertical, this);
  listSplitter_->setObjectName(QStringLiteral("ListSplitter"));
  // Dragging the handle stops at the minimum height of either part, so neither the list nor the
  // pane can be dragged away entirely.
  listSplitter_->setChildrenCollapsible(false);
  listSplitter_->addWidget(topicView);
  listSplitter_->addWidget(preview_);
  // A larger window gives the list more rows; the pane keeps the height the user gave it.
  listSplitter_->setStretchFactor(0, 1);
  listSplitter_->setStretchFactor(1, 0);
  layout->addWidget(listSplitter_, 1);
  layout->addWidget(BuildStatusLine());
}

QWidget* TForm1::BuildStatusLine() {
  auto* line = new QWidget(this);
  ui::MarkStatusBar(*line);
  status_ = new QLabel(line);
  statusAnnouncer_ = new ui::TStatusAnnouncer(*status_);
  line->setObjectName(QStringLiteral("StatusLine"));
  // The selector names the strip's own object name, so the background and the border do not spread
  // to the label and the progress bar inside it. Renaming the object means changing the selector
  // too.
  line->setStyleSheet(
      QStringLiteral("#StatusLine { background: #e8edf5; border-top: 1px solid #a9bbd8; }"));
  status_->setText(QStringLiteral("  "));
  status_->setObjectName(QStringLiteral("Status"));
  status_->setTextInteractionFlags(Qt::NoTextInteraction);
  animateFind_ = new QProgressBar(line);
  animateFind_->setObjectName(QStringLiteral("AnimateFind"));
  animateFind_->setRange(0, 0);  // a running busy indicator
  animateFind_->setTextVisible(false);
  animateFind_->setFixedSize(80, 12);
  animateFind_->hide();
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(2, 3, 8, 3);
  row->addWidget(status_, 1);
  row->addWidget(animateFind_);
  return line;
}

void TForm1::BuildFrame() {
  frame_ = new ui::TVistaForm(this);
  frame_->TitleColor = Qt::white;
  // The tool row fills the icon area under the title band.
  frame_->OnFormRealign = [this](const QRect& iconArea) {
    toolBand_->setFixedHeight(iconArea.height());
  };
  frame_->AddDragArea(toolBand_);
  connect(frame_, &ui::TVistaForm::lookChanged, toolBand_, &TToolRow::SetSkinned);
  // lookChanged reports later changes only, so the look the frame has now is passed on once by
  // hand.
  toolBand_->SetSkinned(frame_->Skinned());
  frame_->RefreshFrame(true);
}

void TForm1::ConnectCommands() {
  const TToolRow& tools = *toolBand_;
  connect(tools.sbQuit(), &QToolButton::clicked, this, &TForm1::sbQuitClick);
  // The button is fetched through the member when the click comes; the local `tools` is gone by
  // then.
  connect(tools.sbShowGroup(), &QToolButton::clicked, groupMenu_,
          [this] { groupMenu_->PopupUnder(*toolBand_->sbShowGroup()); });
  connect(tools.sbListAll(), &QToolButton::clicked, searchBar_, &TSearchBar::sbListAllClick);
  connect(tools.sbStopSearch(), &QToolButton::clicked, searchBar_, &TSearchBar::sbStopSearchClick);
  connect(tools.sbSave(), &QToolButton::clicked, this, [this] { PostWindow().sbSaveClick(); });
  connect(list_->TopicView(), &QTableView::doubleClicked, commands_, &TMainCommands::piEditClick);

  using TCommand = void (TMainCommands::*)();
  // The commands in both tables share one signature without parameters, so a loop can connect
  // them; Qt drops the `checked` argument of the signals.
  const std::pair<QToolButton*, TCommand> buttons[] = {
      {tools.sbEditFile(), &TMainCommands::piEditClick},
      {tools.sbViewFile(), &TMainCommands::sbViewFileClick},
      {tools.sbNew(), &TMainCommands::sbNewClick},
      {tools.sbPaste(), &TMainCommands::sbPasteClick},
  };
  for (const auto& [button, command] : buttons)
    connect(button, &QToolButton::clicked, commands_, command);

  const TMainMenus& menus = *menus_;
  const TTopicListView& list = *list_;
  // The entries must exist by now. For a null entry QObject::connect only prints a warning, and
  // the menu item would do nothing when chosen.
  const std::pair<QAction*, TCommand> entries[] = {
      {menus.mnImport(), &TMainCommands::mnImportClick},
      {menus.mnNewCategory(), &TMainCommands::mnNewCategoryClick},
      {menus.mnDelCategory(), &TMainCommands::mnDelCategoryClick},
      {menus.mnMakePack(), &TMainCommands::mnMakePackClick},
      {menus.mnSetUserPass(), &TMainCommands::mnSetUserPassClick},
      {menus.mnUploadAll(), &TMainCommands::mnUploadAllClick},
      {menus.mnShareDownload(), &TMainCommands::mnShareDownloadClick},
      {menus.mnShareServer(), &TMainCommands::mnShareServerClick},
      {menus.mnSharingGroup(), &TMainCommands::mnSharingGroupClick},
      {menus.mnUserGuide(), &TMainCommands::mnUserGuideClick},
      {menus.mnAbout(), &TMainCommands::mnAboutClick},
      {menus.mnHomePage(), &TMainCommands::mnHomePageClick},
      {menus.mnUserReport(), &TMainCommands::mnUserReportClick},
      {menus.mnDonate(), &TMainCommands::mnDonateClick},
      {menus.mnUndoDelete(), &TMainCommands::mnUndoDeleteClick},
      {menus.mnDeletedPosts(), &TMainCommands::mnDeletedPostsClick},
      {list.piView(), &TMainCommands::sbViewFileClick},
      {list.piEdit(), &TMainCommands::piEditClick},
      {list.piNew(), &TMainCommands::piNewClick},
      {list.piDelete(), &TMainCommands::piDeleteClick},
      {list.piOpenPage(), &TMainCommands::piOpenPageClick},
      {list.piUploadOne(), &TMainCommands::piUploadOneClick},
      {list.piGoToGroup(), &TMainCommands::piGoToGroupClick},
  };
  for (const auto& [entry, command] : entries)
    connect(entry, &QAction::triggered, commands_, command);
  connect(menus.mnImportFrom(), &QAction::triggered, moving_, &TMovingCommands::mnImportFromClick);
  connect(menus.mnExport(), &QAction::triggered, moving_, &TMovingCommands::mnExportClick);
  connect(menus.mnBackUp(), &QAction::triggered, moving_, &TMovingCommands::mnBackUpClick);
  connect(menus.mnCheckDup(), &QAction::triggered, searchBar_, &TSearchBar::mnCheckDupClick);
  connect(searchBar_, &TSearchBar::Searched, this, &TForm1::TopicViewChanged);
  connect(menus.mnBuildIndex(), &QAction::triggered, indexStatus_,
          &TIndexStatus::mnBuildIndexClick);
  connect(menus.mnQuit(), &QAction::triggered, this, &TForm1::sbQuitClick);
  // toggled, unlike triggered, is also emitted when code changes a check mark. A setting restored
  // by code therefore takes the same path as a click, unless the action's signals are blocked.
  connect(menus.mnSystemFrame(), &QAction::toggled, this, &TForm1::mnSystemFrameClick);
  connect(menus.mnPreviewPane(), &QAction::toggled, this, &TForm1::mnPreviewPaneClick);
}

// The core's start comes before everything that reads settings or groups. The dialogs, the tray
// menu and the language menu are built before the translation pass, so that it can reach them as
// well.
void TForm1::FormCreate() {
  frontEnd_.SetStatus("");
  kb_.Start();
  // Done before GroupChanged(), so that the group menu is built from the state this leaves behind.
  RemoveUnfinishedParkings(kb_);
  menus_->ShowSettings();
  GroupChanged();
  TopicViewChanged();
  toolBand_->LoadSkinPictures();
  LoadSkinPicture(*searchBar_->sbGoSearch(), "find.bmp");
  BuildTray();
  commands_->CreateDialogs();
  menus_->BuildLanguageMenu();
  // The core's start switched translation on: every window now, and each one as it shows.
  formTranslator_ = new ui::TFormTranslator(frontEnd_.Translator, this);
  // The group menu holds the user's group names; the status lines hold translated texts.
  formTranslator_->ExcludedNames = {QStringLiteral("PopupGroup"), QStringLiteral("Status"),
                                    QStringLiteral("StatusBar1")};
  formTranslator_->TranslateShownWindows();
  formTranslator_->TranslateAllForms();
  searchBar_->Edit1()->setFocus(Qt::OtherFocusReason);  // typing belongs in the search box
  searchBar_->Timer1()->start();  // the startup search: the whole list, ~300 ms after the start
}

// Needs the saved settings, so it belongs after FormCreate() and before the window is first shown.
void TForm1::PlaceOnScreen() {
  QList<QRect> screens;
  // The primary screen goes first in the list, as the fallback place is taken from it. The loop
  // below skips it, so that it is not listed twice.
  if (const QScreen* primary = QGuiApplication::primaryScreen())
    screens << primary->availableGeometry();
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen != QGuiApplication::primaryScreen())
      screens << screen->availableGeometry();
  }
  const TWindowPlace& saved = kb_.Settings.MainWindow;
  const QRect place = InitialWindowRect(saved, screens, QSize(782, 590));
  // Qt would enlarge a place smaller than the minimum size. On a small screen with a place of 560
  // x 400 the minimum of 600 x 310 becomes 560 x 310, and the window stays within the screen.
  setMinimumSize(minimumSize().boundedTo(place.size()));
  setGeometry(place);
  // Maximized only after the geometry is set, so that the window has this place to go back to when
  // it is restored.
  if (saved.Maximized)
    setWindowState(windowState() | Qt::WindowMaximized);
}

// Everything to be remembered goes into kb_.Settings before Shutdown(), which writes the settings
// file; a value stored later would be lost.
void TForm1::FormDestroy() {
  if (trayIcon_ != nullptr)
    trayIcon_->hide();
  // The index workers end while the knowledge base they were built on is still open.
  indexStatus_->EndWorkers();
  // For a maximized window this is the place it would return to, not the full screen; the current
  // geometry serves when Qt knows no normal one.
  kb_.Settings.MainWindow =
      PlaceOf(normalGeometry().isValid() ? normalGeometry() : geometry(), isMaximized());
  if (!preview_->isHidden())
    KeepPreviewPlace();
  // A failed shutdown, such as a settings file that cannot be written, is reported to the user and
  // does not leave this method as an exception.
  try {
    kb_.Shutdown();
  } catch (const std::exception& error) {
    frontEnd_.ShowError(UserErrorText(error, frontEnd_));
  }
}

void TForm1::SetStatus(const QString& text) {
  status_->setText(QStringLiteral("  ") + text);
  // Announced after the label has changed, so that the announcer finds the new text there.
  statusAnnouncer_->Announce();
}

void TForm1::GroupChanged() {
  searchBar_->GroupChanged();
  indexStatus_->WatchGroupFolder();
  // The program folder is watched for every group. A parked group contributes an empty string in
  // place of its folder.
  outsideChanges_->Watch({WithoutTrailingSlash(ProgramFolder()),
                          kb_.Catalogue.IsParkedGroup()
                              ? std::string()
                              : WithoutTrailingSlash(kb_.Catalogue.GroupFolder())});
  groupMenu_->RebuildGroupMenu();
  UpdateCommandStates();
  list_->UpdateEmptyHint();
  list_->GroupShown();
  setWindowTitle(ui::BytesToText(kb_.CaptionText()));
}

// A read-only group turns off the changing commands in the tool row and in the list; the menus
// look at the kind of group themselves.
void TForm1::UpdateCommandStates() {
  const bool writable = !kb_.Catalogue.IsReadOnlyGroup();
  toolBand_->EnableChanges(writable);
  list_->EnableChanges(writable);
  menus_->FollowCurrentGroup();
}

void TForm1::TopicViewChanged() {
  // The hits of a search of every group show while it runs, and until the list is shown again.
  const TSearchStrip& strip = searchBar_->Strip();
  const TGroupHits* hits = strip.ShowsEveryGroup() ? &strip.GroupHits() : nullptr;
  // The pointers are compared, not the contents. ShowGroupHits() runs only when the list changes
  // between its own rows and a set of hits, where null brings its own rows back. Further hits in
  // the same set take the other branch and only refresh the view.
  if (hits != list_->GroupHits())
    list_->ShowGroupHits(hits);
  else
    list_->TopicViewChanged();
  preview_->SelectionMoved();  // the same row may now hold another post
}

void TForm1::LongOperationChanged() {
  // The two conditions differ: an operation that cannot be stopped shows the busy indicator while
  // Stop stays disabled.
  toolBand_->sbStopSearch()->setEnabled(kb_.Operations().Stoppable());
  animateFind_->setVisible(kb_.Operations().Busy());
}

void TForm1::SetMainSaveEnabled(bool on) {
  toolBand_->sbSave()->setEnabled(on);
}

QString TForm1::SearchText() const {
  return searchBar_->Edit1()->text();
}

bool TForm1::HighlightDelphiKeywords() const {
  return menus_->mnDelphiSyntax()->isChecked();
}

void TForm1::PlacePreview() {
  // The share of the list area it had, else the height it had (from a file that knows no
  // share) but never more than three fifths, else two fifths of the list area.
  const int total = listSplitter_->height();
  const TSettings& settings = kb_.Settings;
  // The share counts in ten-thousandths, and 0 means none is known. With a list area of 500, a
  // share of 4000 gives 200; without a share, a saved height of 400 is cut to 300; with neither,
  // the pane gets 200.
  const int height = settings.PreviewShare > 0
                         ? static_cast<int>(std::lround(total * (settings.PreviewShare / 10000.0)))
                     : settings.PreviewHeight > 0 ? std::min(settings.PreviewHeight, total * 3 / 5)
                                                  : total * 2 / 5;
  // A share of 10000 makes the pane as high as the whole area; the list is then still given 1 and
  // not 0.
  listSplitter_->setSizes({std::max(1, total - height), height});
}

void TForm1::KeepPreviewPlace() {
  kb_.Settings.PreviewHeight = preview_->height();
  const int total = listSplitter_->height();
  // Without a laid-out list area there is nothing to divide by, and the share saved earlier is
  // kept.
  if (total > 0) {
    // A pane of 150 in an area of 600 is stored as 2500. The lower bound is 1 because
    // PlacePreview() reads 0 as no share.
    kb_.Settings.PreviewShare = static_cast<int32_t>(
        std::clamp(std::lround(preview_->height() * 10000.0 / total), 1L, 10000L));
  }
}

// The window is passed twice, as the host the post window calls back and as its Qt parent, which
// deletes it.
postwindow::TForm2& TForm1::PostWindow() {
  if (postWindow_ == nullptr)
    postWindow_ = new postwindow::TForm2(kb_, frontEnd_, *this, this);
  return *postWindow_;
}

void TForm1::mnPreviewPaneClick(bool on) {
  kb_.Settings.PreviewPane = on;
  // isHidden() asks whether the pane was switched off, not whether it can be seen. While the main
  // window is not yet shown, isVisible() would be false even for a pane that is on.
  if (on && preview_->isHidden()) {
    // Before the window is first shown the list area has no height of its own yet.
    if (listSplitter_->isVisible())
      PlacePreview();
    else
      QTimer::singleShot(0, this, &TForm1::PlacePreview);
  } else if (!on && !preview_->isHidden()) {
    // Measured before the pane is hidden below, while the splitter still divides its area between
    // both parts.
    KeepPreviewPlace();  // for the next time it is turned on
  }
  preview_->setVisible(on);
  if (on)
    preview_->ShowSelectedPost();
  else
    preview_->clear();
}

void TForm1::mnSystemFrameClick(bool on) {
  kb_.Settings.SystemFrame = on;
  ui::TVistaStyleMan::Instance().SetSystemFrame(on);
}

void TForm1::sbQuitClick() {
  // Quit in the tool row, the File menu and the tray menu all end here, so they take the same way
  // through closeEvent() as the frame's close button.
  close();
}

void TForm1::closeEvent(QCloseEvent* event) {
  // The front end learns of the end first; the base class then accepts the event.
  frontEnd_.RequestEnd();
  if (trayIcon_ != nullptr)
    trayIcon_->hide();
  QWidget::closeEvent(event);
}

void TForm1::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !isMinimized())
    return;
  // Without a tray the window stays minimized in the ordinary way, since once hidden there would
  // be no icon to bring it back. trayIcon_ is null until FormCreate() has run.
  if (trayIcon_ == nullptr || !QSystemTrayIcon::isSystemTrayAvailable())
    return;
  // Minimised to the tray: the window goes, the icon comes.
  QTimer::singleShot(0, this, [this] {
    // Runs from the event loop, once the change of state that is still being delivered has been
    // dealt with.
    hide();
    trayIcon_->show();
  });
}

// Only prepares the icon, which stays invisible until changeEvent() shows it for a minimized
// window.
void TForm1::BuildTray() {
  mnPopupTray_ = new QMenu(this);
  mnPopupTray_->setObjectName(QStringLiteral("mnPopupTray"));
  QAction* open = mnPopupTray_->addAction(Tr("Open Main Window"), this, &TForm1::RestoreFromTray);
  QFont bold = open->font();
  bold.setBold(true);
  open->setFont(bold);
  mnPopupTray_->addSeparator();
  mnPopupTray_->addAction(BuiltInPicture("quit.bmp"), Tr("Quit"), this, &TForm1::sbQuitClick);
  ui::AddMnemonics(*mnPopupTray_);
  ui::SkinMenu(*mnPopupTray_);
  // The desktop's icon of the installed program, else the frame's own logo (a program run from
  // its build folder has no icon in the desktop's theme).
  QIcon icon = windowIcon();
  if (icon.pixmap(32).isNull())
    icon = QIcon(QPixmap::fromImage(ui::SmallLogo()));
  trayIcon_ = new QSystemTrayIcon(icon, this);
  trayIcon_->setToolTip(QString::fromUtf8(kProgramTitle));
  // QSystemTrayIcon does not take ownership of its menu; the menu lives as long as the window, its
  // parent.
  trayIcon_->setContextMenu(mnPopupTray_);
  connect(trayIcon_, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason != QSystemTrayIcon::DoubleClick)
              return;
            if (isVisible()) {
              // Minimizing leads to changeEvent(), which hides the window and shows the icon.
              showMinimized();
            } else {
              RestoreFromTray();
            }
          });
}

// Showing a window need not bring it to the front or give it the keyboard, hence raise() and
// activateWindow().
void TForm1::RestoreFromTray() {
  showNormal();
  raise();
  activateWindow();
  trayIcon_->hide();
}

// The sinks keep a reference to `form`, so the front end must send no more notices once the form
// is destroyed.
void ShowFrontEndIn(ui::TQtFrontEnd& frontEnd, TForm1& form) {
  frontEnd.SetDialogParent(&form);
  frontEnd.SetStatusSink([&form](const QString& text) { form.SetStatus(text); });
  frontEnd.SetGroupChangedSink([&form] { form.GroupChanged(); });
  frontEnd.SetTopicViewSink([&form] { form.TopicViewChanged(); });
  frontEnd.SetLongOperationSink([&form] { form.LongOperationChanged(); });
}

}  // namespace brindle::app
