#include "app/main_window.h"

#include "app/outside_changes.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QSocketNotifier>
#include <QSplitter>
#include <QStyle>
#include <QStyleOption>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "app/class_form.h"
#include "app/import_window.h"
#include "app/outside_changes.h"
#include "app/preview_pane.h"
#include "app/skin_buttons.h"
#include "app/topic_model.h"
#include "app/window_place.h"
#include "catalogue/knowledge_base.h"
#include "catalogue/parking.h"
#include "postwindow/post_window.h"
#include "search/index_upkeep.h"
#include "search/search_strip.h"
#include "ui/form_translator.h"
#include "ui/menu_mnemonics.h"
#include "ui/menu_skin.h"
#include "ui/text_bridge.h"
#include "ui/translate.h"
#include "ui/vista_form.h"
#include "util/files.h"
#include "util/version.h"

namespace brindle::app {

using ui::Tr;

namespace {

constexpr int kToolIconSize = 24;

QToolButton* ToolButton(QWidget* parent, const char* name, const char* hint) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);  // a typed space must never press a tool button
  button->setToolTip(Tr(hint));
  button->setIconSize(QSize(kToolIconSize, kToolIconSize));
  button->setFixedSize(kToolIconSize + 12, kToolIconSize + 10);
  return button;
}

// The top band, drawn by its style sheet; the frame moves the window from its empty parts.
class TDragBand final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

void TDragBand::paintEvent(QPaintEvent* event) {
  QStyleOption option;
  option.initFrom(this);
  QPainter painter(this);
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
  QWidget::paintEvent(event);
}

}  // namespace

TForm1::TForm1(TKnowledgeBase& kb, TFrontEnd& frontEnd)
    : kb_(kb),
      frontEnd_(frontEnd),
      searchStrip_(std::make_unique<TSearchStrip>(kb)),
      indexUpkeep_(std::make_unique<TIndexUpkeep>(kb)) {
  setObjectName(QStringLiteral("Form1"));
  ui::UseTranslator(&frontEnd_.Translator);
  setWindowTitle(QString::fromUtf8(kProgramTitle));
  BuildLayout();
  BuildMenus();
  BuildTopicMenu();
  BuildKeys();
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setSingleShot(true);
  Timer1->setInterval(300);
  connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
  outsideChanges_ =
      new TOutsideChanges([this] { return kb_.Operations().Busy() || kb_.WriteLockHeld(); },
                          [this] { kb_.CatchUpWithOtherWriters(); }, this);
  for (QMenu* menu : {menuFile, menuSetting, MenuHelp, PopupGroup, PopupMenu1})
    ui::SkinMenu(*menu);
  resize(782, 590);
  setMinimumSize(600, 310);
  BuildFrame();
}

TForm1::~TForm1() {
  if (ui::Translator() == &frontEnd_.Translator)
    ui::UseTranslator(nullptr);
  // The notifier goes before the watch closes the descriptor it listens to.
  delete folderNotifier_;
}

void TForm1::StyleToolBand(bool skinned) {
  // In the skinned frame the band has no background of its own: the frame's picture shows
  // through it. In the desktop's frame it has a blue gradient.
  const QString background = skinned
                                 ? QString()
                                 : QStringLiteral(
                                       "#ToolBand { background: qlineargradient(x1:0, y1:0, x2:0, "
                                       "y2:1, stop:0 #3c5a8c, stop:1 #1f3661); }");
  ToolBand->setStyleSheet(
      background +
      QStringLiteral("#ToolBand QToolButton { color: white; border: 1px solid transparent; "
                     "border-radius: 3px; }"
                     "#ToolBand QToolButton:hover { background: rgba(255,255,255,40); "
                     "border-color: rgba(255,255,255,90); }"
                     "#ToolBand QToolButton:pressed { background: rgba(0,0,0,60); }"));
  if (!skinned) {
    ToolBand->setMinimumHeight(0);
    ToolBand->setMaximumHeight(QWIDGETSIZE_MAX);
  }
}

void TForm1::BuildFrame() {
  Frame = new ui::TVistaForm(this);
  Frame->TitleColor = Qt::white;
  // The tool row fills the icon area under the title band.
  Frame->OnFormRealign = [this](const QRect& iconArea) {
    ToolBand->setFixedHeight(iconArea.height());
  };
  Frame->AddDragArea(ToolBand);
  connect(Frame, &ui::TVistaForm::lookChanged, this, &TForm1::StyleToolBand);
  StyleToolBand(Frame->Skinned());
  Frame->RefreshFrame(true);
}

void TForm1::BuildLayout() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(BuildToolRow());
  layout->addWidget(BuildSearchStrip());
  BuildTopicView();
  Preview = new TPreviewPane(
      kb_, frontEnd_, *this,
      [this] {
        std::string name, title;
        return SelectedPost(name, title) ? name : std::string();
      },
      this);
  Preview->setObjectName(QStringLiteral("Preview"));
  Preview->hide();
  connect(TopicView->selectionModel(), &QItemSelectionModel::selectionChanged, Preview,
          &TPreviewPane::SelectionMoved);
  ListSplitter = new QSplitter(Qt::Vertical, this);
  ListSplitter->setObjectName(QStringLiteral("ListSplitter"));
  ListSplitter->setChildrenCollapsible(false);
  ListSplitter->addWidget(TopicView);
  ListSplitter->addWidget(Preview);
  // A larger window gives the list more rows; the pane keeps the height the user gave it.
  ListSplitter->setStretchFactor(0, 1);
  ListSplitter->setStretchFactor(1, 0);
  layout->addWidget(ListSplitter, 1);
  layout->addWidget(BuildStatusLine());
}

QWidget* TForm1::BuildToolRow() {
  auto* band = new TDragBand(this);
  band->setObjectName(QStringLiteral("ToolBand"));
  ToolBand = band;
  StyleToolBand(false);
  sbQuit = ToolButton(band, "sbQuit", "Quit");
  sbShowGroup = ToolButton(band, "sbShowGroup", "Groups");
  sbListAll = ToolButton(band, "sbListAll", "Show all posts");
  sbEditFile = ToolButton(band, "sbEditFile", "Edit selected post");
  sbViewFile = ToolButton(band, "sbViewFile", "View selected post");
  sbNew = ToolButton(band, "sbNew", "Add+");
  sbPaste = ToolButton(band, "sbPaste", "Paste");
  sbStopSearch = ToolButton(band, "sbStopSearch", "Stop");
  sbSave = ToolButton(band, "sbSave", "Save");
  sbDivide = ToolButton(band, "sbDivide", "");
  sbStopSearch->setEnabled(false);
  sbSave->setEnabled(false);
  sbSave->hide();
  sbDivide->hide();

  ToolBarMenu = new QWidget(band);
  ToolBarMenu->setObjectName(QStringLiteral("ToolBarMenu"));
  ToolBarMenu->setStyleSheet(QStringLiteral(
      "QToolButton { color: rgb(255,255,62); font-family: Tahoma; font-weight: bold; "
      "font-size: 13px; min-width: 60px; max-width: 60px; min-height: 24px; max-height: 24px; "
      "border: none; } QToolButton::menu-indicator { image: none; width: 0px; }"));
  auto* menuLayout = new QHBoxLayout(ToolBarMenu);
  menuLayout->setContentsMargins(0, 0, 0, 0);
  menuLayout->setSpacing(0);

  auto* row = new QHBoxLayout(band);
  row->setContentsMargins(6, 4, 8, 4);
  row->setSpacing(2);
  for (QToolButton* button : {sbQuit, sbShowGroup, sbListAll, sbEditFile, sbViewFile, sbNew,
                              sbPaste, sbStopSearch, sbSave, sbDivide}) {
    row->addWidget(button);
  }
  row->addStretch(1);
  row->addWidget(ToolBarMenu, 0, Qt::AlignVCenter);

  connect(sbQuit, &QToolButton::clicked, this, &TForm1::sbQuitClick);
  connect(sbShowGroup, &QToolButton::clicked, this, &TForm1::sbShowGroupClick);
  connect(sbListAll, &QToolButton::clicked, this, &TForm1::sbListAllClick);
  connect(sbEditFile, &QToolButton::clicked, this, &TForm1::piEditClick);
  connect(sbViewFile, &QToolButton::clicked, this, &TForm1::sbViewFileClick);
  connect(sbNew, &QToolButton::clicked, this, &TForm1::sbNewClick);
  connect(sbPaste, &QToolButton::clicked, this, &TForm1::sbPasteClick);
  connect(sbStopSearch, &QToolButton::clicked, this, &TForm1::sbStopSearchClick);
  connect(sbSave, &QToolButton::clicked, this, [this] { PostWindow().sbSaveClick(); });
  return band;
}

QWidget* TForm1::BuildSearchStrip() {
  auto* strip = new QWidget(this);
  strip->setObjectName(QStringLiteral("PanelSearch"));
  strip->setAutoFillBackground(true);
  strip->setStyleSheet(QStringLiteral(
      "#PanelSearch { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #eef3fb, "
      "stop:1 #d9e4f5); border-bottom: 1px solid #a9bbd8; }"));
  auto* label1 = new QLabel(Tr("Find"), strip);
  label1->setObjectName(QStringLiteral("Label1"));
  Edit1 = new QLineEdit(strip);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setClearButtonEnabled(false);
  sbGoSearch = new QToolButton(strip);
  sbGoSearch->setObjectName(QStringLiteral("sbGoSearch"));
  sbGoSearch->setAutoRaise(true);
  sbGoSearch->setFocusPolicy(Qt::NoFocus);
  sbGoSearch->setToolTip(Tr("Find"));
  cbFullSearch = new QCheckBox(strip);
  cbFullSearch->setObjectName(QStringLiteral("cbFullSearch"));
  cbFullSearch->setToolTip(Tr("搜索内容指打开每一篇文章查找其中内容，需花费较长时间"));
  auto* label2 = new QLabel(Tr("Find Post"), strip);
  label2->setObjectName(QStringLiteral("Label2"));
  label2->setBuddy(cbFullSearch);

  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(8, 4, 8, 4);
  row->setSpacing(6);
  row->addWidget(label1);
  row->addWidget(Edit1, 1);
  row->addWidget(sbGoSearch);
  row->addSpacing(6);
  row->addWidget(cbFullSearch);
  row->addWidget(label2);

  connect(Edit1, &QLineEdit::textChanged, this, &TForm1::Edit1Change);
  connect(Edit1, &QLineEdit::returnPressed, this, &TForm1::sbGoSearchClick);
  connect(sbGoSearch, &QToolButton::clicked, this, &TForm1::sbGoSearchClick);
  return strip;
}

void TForm1::BuildTopicView() {
  TopicView = new QTableView(this);
  TopicView->setObjectName(QStringLiteral("TopicView"));
  model_ = new TTopicModel(kb_.TopicList, this);
  TopicView->setModel(model_);
  TopicView->setItemDelegate(new TTopicDelegate(TopicView));
  TopicView->horizontalHeader()->hide();
  TopicView->verticalHeader()->hide();
  TopicView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  TopicView->verticalHeader()->setDefaultSectionSize(24);
  TopicView->horizontalHeader()->setSectionResizeMode(TTopicModel::kNumberColumn,
                                                      QHeaderView::Fixed);
  TopicView->horizontalHeader()->setSectionResizeMode(TTopicModel::kTitleColumn,
                                                      QHeaderView::Stretch);
  TopicView->horizontalHeader()->setSectionResizeMode(TTopicModel::kNameColumn, QHeaderView::Fixed);
  TopicView->horizontalHeader()->setMinimumSectionSize(1);
  TopicView->setColumnWidth(TTopicModel::kNumberColumn, 50);
  TopicView->setColumnWidth(TTopicModel::kNameColumn, 1);
  TopicView->setShowGrid(false);
  TopicView->setWordWrap(false);
  TopicView->setSelectionBehavior(QAbstractItemView::SelectRows);
  TopicView->setSelectionMode(QAbstractItemView::SingleSelection);
  TopicView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TopicView->setFocusPolicy(Qt::ClickFocus);
  TopicView->setContextMenuPolicy(Qt::CustomContextMenu);
  TopicView->setFrameShape(QFrame::NoFrame);
  TopicView->setStyleSheet(
      QStringLiteral("QTableView { background: rgb(255,255,241); color: rgb(0,48,156); "
                     "font-family: Tahoma; font-weight: bold; font-size: 16px; }"));

  EmptyHint = new QLabel(TopicView->viewport());
  EmptyHint->setObjectName(QStringLiteral("EmptyHint"));
  EmptyHint->setAlignment(Qt::AlignCenter);
  EmptyHint->setWordWrap(true);
  EmptyHint->setStyleSheet(QStringLiteral("color: rgb(80,80,80); font-size: 14px;"));
  EmptyHint->hide();
  auto* hintLayout = new QVBoxLayout(TopicView->viewport());
  hintLayout->addWidget(EmptyHint);

  connect(TopicView, &QTableView::clicked, this, &TForm1::TopicViewClick);
  connect(TopicView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TForm1::TopicSelectionChanged);
  connect(TopicView, &QTableView::doubleClicked, this, &TForm1::piEditClick);
  connect(TopicView, &QTableView::customContextMenuRequested, this, &TForm1::TopicViewContextPopup);
}

QWidget* TForm1::BuildStatusLine() {
  auto* line = new QWidget(this);
  line->setObjectName(QStringLiteral("StatusLine"));
  line->setStyleSheet(
      QStringLiteral("#StatusLine { background: #e8edf5; border-top: 1px solid #a9bbd8; }"));
  Status = new QLabel(QStringLiteral("  "), line);
  Status->setObjectName(QStringLiteral("Status"));
  Status->setTextInteractionFlags(Qt::NoTextInteraction);
  AnimateFind = new QProgressBar(line);
  AnimateFind->setObjectName(QStringLiteral("AnimateFind"));
  AnimateFind->setRange(0, 0);  // a running busy indicator
  AnimateFind->setTextVisible(false);
  AnimateFind->setFixedSize(80, 12);
  AnimateFind->hide();
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(2, 3, 8, 3);
  row->addWidget(Status, 1);
  row->addWidget(AnimateFind);
  return line;
}

void TForm1::LoadSkinPictures() {
  struct TSkin {
    QToolButton* button;
    const char* file;
  };
  const TSkin skins[] = {
      {sbQuit, "quit.bmp"},     {sbShowGroup, "group.bmp"}, {sbListAll, "all.bmp"},
      {sbEditFile, "edit.bmp"}, {sbViewFile, "view.bmp"},   {sbNew, "add.bmp"},
      {sbPaste, "paste.bmp"},   {sbStopSearch, "stop.bmp"}, {sbSave, "save.bmp"},
      {sbGoSearch, "find.bmp"},
  };
  for (const TSkin& skin : skins)
    SetSkinPicture(*skin.button, DataFilePath(std::string("skin/") + skin.file), skin.file);
}

void TForm1::FormCreate() {
  frontEnd_.SetStatus("");
  kb_.Start();
  RemoveUnfinishedParkings(kb_);
  mnAutoSearch->setChecked(kb_.Settings.AutoLocate);
  mnDelphiSyntax->setChecked(kb_.Settings.DelphiSyntax);
  mnSystemFrame->setChecked(kb_.Settings.SystemFrame);
  mnPreviewPane->setChecked(kb_.Settings.PreviewPane);
  GroupChanged();
  TopicViewChanged();
  LoadSkinPictures();
  BuildTray();
  classForm_ = new TClassForm(kb_.Catalogue, frontEnd_, this);
  formImport_ = new TFormImport(kb_, frontEnd_, this);
  BuildLanguageMenu();
  // The core's start switched translation on: every window now, and each one as it shows.
  formTranslator_ = new ui::TFormTranslator(frontEnd_.Translator, this);
  // The group menu holds the user's group names; the status lines hold translated texts.
  formTranslator_->ExcludedNames = {QStringLiteral("PopupGroup"), QStringLiteral("Status"),
                                    QStringLiteral("StatusBar1")};
  formTranslator_->TranslateShownWindows();
  formTranslator_->TranslateAllForms();
  Edit1->setFocus(Qt::OtherFocusReason);  // typing belongs in the search box
  Timer1->start();  // the startup search: the whole list, ~300 ms after the start
}

void TForm1::PlaceOnScreen() {
  QList<QRect> screens;
  if (const QScreen* primary = QGuiApplication::primaryScreen())
    screens << primary->availableGeometry();
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen != QGuiApplication::primaryScreen())
      screens << screen->availableGeometry();
  }
  const TWindowPlace& saved = kb_.Settings.MainWindow;
  const QRect place = InitialWindowRect(saved, screens, QSize(782, 590));
  setMinimumSize(minimumSize().boundedTo(place.size()));
  setGeometry(place);
  if (saved.Maximized)
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TForm1::FormDestroy() {
  if (TrayIcon != nullptr)
    TrayIcon->hide();
  indexUpkeep_->EndWorkers();
  kb_.Settings.MainWindow =
      PlaceOf(normalGeometry().isValid() ? normalGeometry() : geometry(), isMaximized());
  if (!Preview->isHidden())
    kb_.Settings.PreviewHeight = Preview->height();
  try {
    kb_.Shutdown();
  } catch (const std::exception& error) {
    frontEnd_.ShowError(error.what());
  }
}

void TForm1::SetStatus(const QString& text) {
  Status->setText(QStringLiteral("  ") + text);
}

void TForm1::SetMainSaveEnabled(bool on) {
  sbSave->setEnabled(on);
}

QString TForm1::SearchText() const {
  return Edit1->text();
}

bool TForm1::HighlightDelphiKeywords() const {
  return mnDelphiSyntax->isChecked();
}

postwindow::TForm2& TForm1::PostWindow() {
  if (postWindow_ == nullptr)
    postWindow_ = new postwindow::TForm2(kb_, frontEnd_, *this, this);
  return *postWindow_;
}

void TForm1::sbQuitClick() {
  close();
}

void TForm1::closeEvent(QCloseEvent* event) {
  frontEnd_.RequestEnd();
  if (TrayIcon != nullptr)
    TrayIcon->hide();
  QWidget::closeEvent(event);
}

void TForm1::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !isMinimized())
    return;
  if (TrayIcon == nullptr || !QSystemTrayIcon::isSystemTrayAvailable())
    return;
  // Minimised to the tray: the window goes, the icon comes.
  QTimer::singleShot(0, this, [this] {
    hide();
    TrayIcon->show();
  });
}

void TForm1::BuildTray() {
  mnPopupTray = new QMenu(this);
  mnPopupTray->setObjectName(QStringLiteral("mnPopupTray"));
  QAction* open = mnPopupTray->addAction(Tr("Open Main Window"), this, &TForm1::RestoreFromTray);
  QFont bold = open->font();
  bold.setBold(true);
  open->setFont(bold);
  mnPopupTray->addSeparator();
  mnPopupTray->addAction(BuiltInPicture("quit.bmp"), Tr("Quit"), this, &TForm1::sbQuitClick);
  ui::AddMnemonics(*mnPopupTray);
  ui::SkinMenu(*mnPopupTray);
  TrayIcon = new QSystemTrayIcon(
      windowIcon().isNull() ? style()->standardIcon(QStyle::SP_FileDialogInfoView) : windowIcon(),
      this);
  TrayIcon->setToolTip(QString::fromUtf8(kProgramTitle));
  TrayIcon->setContextMenu(mnPopupTray);
  connect(TrayIcon, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason != QSystemTrayIcon::DoubleClick)
              return;
            if (isVisible()) {
              showMinimized();
            } else {
              RestoreFromTray();
            }
          });
}

void TForm1::RestoreFromTray() {
  showNormal();
  raise();
  activateWindow();
  TrayIcon->hide();
}

}  // namespace brindle::app
