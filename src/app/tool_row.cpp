/*
 * Builds a fixed row of icon buttons, with an empty holder for the menus' buttons pushed to the
 * right end. The constructor sets the look for the desktop's frame and creates the buttons without
 * pictures; LoadSkinPictures adds those, and SetSkinned may change the look at a later time. The
 * row paints its own background, which the style sheet alone would not achieve.
 */
#include "app/tool_row.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>

#include "app/skin_buttons.h"
#include "ui/text_bridge.h"

namespace brindle::app {

using ui::Tr;

namespace {

constexpr int kToolIconSize = 24;

QToolButton* ToolButton(QWidget* parent, const char* name, const char* hint) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoRaise(true);
  // Tab reaches the buttons; a click leaves the focus where it is (in the search box).
  button->setFocusPolicy(Qt::TabFocus);
  button->setAccessibleName(Tr(hint));
  button->setToolTip(Tr(hint));
  button->setIconSize(QSize(kToolIconSize, kToolIconSize));
  // Fixed at 24 + 12 = 36 by 24 + 10 = 34 pixels, whatever the size of the picture loaded later.
  button->setFixedSize(kToolIconSize + 12, kToolIconSize + 10);
  return button;
}

}  // namespace

TToolRow::TToolRow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ToolBand"));
  // May run before the buttons exist: the sheet selects them by type below ToolBand, so it covers
  // buttons added afterwards.
  SetSkinned(false);
  sbQuit_ = ToolButton(this, "sbQuit", "Quit");
  sbShowGroup_ = ToolButton(this, "sbShowGroup", "Groups");
  sbListAll_ = ToolButton(this, "sbListAll", "Show all posts");
  sbEditFile_ = ToolButton(this, "sbEditFile", "Edit selected post");
  sbViewFile_ = ToolButton(this, "sbViewFile", "View selected post");
  sbNew_ = ToolButton(this, "sbNew", "Add+");
  sbPaste_ = ToolButton(this, "sbPaste", "Paste");
  sbStopSearch_ = ToolButton(this, "sbStopSearch", "Stop");
  sbSave_ = ToolButton(this, "sbSave", "Save");
  sbDivide_ = ToolButton(this, "sbDivide", "");
  sbStopSearch_->setEnabled(false);
  sbSave_->setEnabled(false);
  sbSave_->hide();
  sbDivide_->hide();

  ToolBarMenu_ = new QWidget(this);
  ToolBarMenu_->setObjectName(QStringLiteral("ToolBarMenu"));
  // The menus' buttons lie below ToolBand too, but where rules conflict Qt prefers the sheet of
  // the nearer ancestor, so this one wins over the row's.
  ToolBarMenu_->setStyleSheet(QStringLiteral(
      "QToolButton { color: rgb(255,255,62); font-family: Tahoma; font-weight: bold; "
      "font-size: 13px; min-width: 60px; max-width: 60px; min-height: 24px; max-height: 24px; "
      "border: none; } QToolButton:focus { border: 1px dotted rgb(255,255,62); } "
      "QToolButton::menu-indicator { image: none; width: 0px; }"));
  auto* menuLayout = new QHBoxLayout(ToolBarMenu_);
  menuLayout->setContentsMargins(0, 0, 0, 0);
  menuLayout->setSpacing(0);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 4, 8, 4);
  row->setSpacing(2);
  for (QToolButton* button : {sbQuit_, sbShowGroup_, sbListAll_, sbEditFile_, sbViewFile_, sbNew_,
                              sbPaste_, sbStopSearch_, sbSave_, sbDivide_}) {
    row->addWidget(button);
  }
  row->addStretch(1);
  row->addWidget(ToolBarMenu_, 0, Qt::AlignVCenter);
}

void TToolRow::SetSkinned(bool skinned) {
  const QString background = skinned
                                 ? QString()
                                 : QStringLiteral(
                                       "#ToolBand { background: qlineargradient(x1:0, y1:0, x2:0, "
                                       "y2:1, stop:0 #3c5a8c, stop:1 #1f3661); }");
  // Replaces the whole sheet, so the button rules are joined on in both looks; with the background
  // alone the buttons would lose their colours and focus frame.
  setStyleSheet(background +
                QStringLiteral("#ToolBand QToolButton { color: white; border: 1px solid "
                               "transparent; border-radius: 3px; }"
                               "#ToolBand QToolButton:hover { background: rgba(255,255,255,40); "
                               "border-color: rgba(255,255,255,90); }"
                               "#ToolBand QToolButton:pressed { background: rgba(0,0,0,60); }"
                               "#ToolBand QToolButton:focus { border: 1px dotted rgb(255,255,62); "
                               "background: rgba(255,255,255,40); }"));
  // Lifts a fixed height that the skinned frame may have given the row; the skinned look leaves
  // the height as it is.
  if (!skinned) {
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
  }
}

void TToolRow::LoadSkinPictures() {
  struct TSkin {
    QToolButton* button;
    const char* file;
  };
  const TSkin skins[] = {
      {sbQuit_, "quit.bmp"},     {sbShowGroup_, "group.bmp"}, {sbListAll_, "all.bmp"},
      {sbEditFile_, "edit.bmp"}, {sbViewFile_, "view.bmp"},   {sbNew_, "add.bmp"},
      {sbPaste_, "paste.bmp"},   {sbStopSearch_, "stop.bmp"}, {sbSave_, "save.bmp"},
  };
  // Each name serves both the skin folder and the built-in picture. The icon size becomes half the
  // bitmap's width by its full height, so a 48 x 24 bitmap gives a 24 x 24 icon.
  for (const TSkin& skin : skins)
    LoadSkinPicture(*skin.button, skin.file);
}

void TToolRow::EnableChanges(bool writable) {
  sbNew_->setEnabled(writable);
  sbPaste_->setEnabled(writable);
}

void TToolRow::paintEvent(QPaintEvent* event) {
  QStyleOption option;
  option.initFrom(this);
  QPainter painter(this);
  // A QWidget subclass does not draw a style sheet's background by itself; without this primitive
  // the gradient would not show.
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
  QWidget::paintEvent(event);
}

}  // namespace brindle::app
