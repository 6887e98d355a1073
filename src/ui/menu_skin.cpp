/*
 * Paints menus and measures their items in the program's own colours, leaving other elements to
 * the Fusion style beneath. Qt first asks pixelMetric and sizeFromContents for the room, then
 * draws the panel through drawPrimitive and the items through drawControl. The sizes and the
 * drawing share the same column, gap and arrow constants, so a change to one side has to be
 * matched in the other. SkinMenu puts the one shared skin on a menu and its sub-menus.
 */
#include "ui/menu_skin.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

namespace brindle::ui {
namespace {

constexpr int kItemHeight = 22;
constexpr int kTextGap = 8;      // between the icon column and the text
constexpr int kArrowWidth = 14;  // room for a sub-menu's arrow

}  // namespace

TMenuSkin::TMenuSkin() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void TMenuSkin::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                              QPainter* painter, const QWidget* widget) const {
  // The panel fills the background and the icon column before its border; the frame element draws
  // the border alone, so it doesn't wipe what is already painted.
  if (element == PE_PanelMenu || element == PE_FrameMenu) {
    const QRect r = option->rect;
    if (element == PE_PanelMenu) {
      painter->fillRect(r, Colours.background);
      painter->fillRect(QRect(r.left(), r.top(), kIconColumnWidth + 1, r.height()),
                        Colours.iconColumn);
    }
    painter->setPen(Colours.border);
    // With a one-pixel pen drawRect reaches one pixel beyond the rectangle's width and height, so
    // both are cut by one to keep the border inside.
    painter->drawRect(r.adjusted(0, 0, -1, -1));
    return;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void TMenuSkin::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const {
  const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  if (element == CE_MenuEmptyArea) {
    return;  // the panel is painted already
  }
  if (element != CE_MenuItem || item == nullptr) {
    QProxyStyle::drawControl(element, option, painter, widget);
    return;
  }
  // The separator branch leaves early and has to restore the painter itself; both exits must
  // balance this save.
  painter->save();
  const QRect r = item->rect;
  const QRect column(r.left(), r.top(), kIconColumnWidth + 1, r.height());
  painter->fillRect(r, Colours.background);
  painter->fillRect(column, Colours.iconColumn);
  if (item->menuItemType == QStyleOptionMenuItem::Separator) {
    const int y = r.center().y();
    painter->setPen(item->palette.color(QPalette::Button).darker(115));
    painter->drawLine(column.right() + kTextGap, y, r.right() - 2, y);
    painter->restore();
    return;
  }
  const bool enabled = item->state.testFlag(State_Enabled);
  // A disabled item under the pointer gets no band and keeps its disabled text colour.
  const bool selected = enabled && item->state.testFlag(State_Selected);
  if (selected) {
    // For a row 100 wide and 22 high this band, drawn with its border, covers columns 1 to 98 and
    // rows 0 to 21, leaving one pixel free at either side.
    const QRect band = r.adjusted(1, 0, -2, -1);
    painter->fillRect(band, Colours.selection);
    painter->setPen(Colours.selectionBorder);
    painter->drawRect(band);
  }
  // The check mark or the icon, centred in the column.
  const QRect mark = QRect(0, 0, 16, 16).translated(column.center() - QPoint(7, 7));
  // A checked item shows its mark in place of its icon, since both use the same 16 × 16 square.
  if (item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked) {
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(QColor(0, 0, 0), 2));
    painter->drawPolyline(QPolygonF({QPointF(mark.left() + 3.5, mark.center().y() + 0.5),
                                     QPointF(mark.left() + 6.5, mark.bottom() - 3.5),
                                     QPointF(mark.right() - 2.5, mark.top() + 3.5)}));
    painter->setRenderHint(QPainter::Antialiasing, false);
  } else if (!item->icon.isNull()) {
    item->icon.paint(painter, mark, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
  }
  QFont font = item->font;
  if (item->menuItemType == QStyleOptionMenuItem::DefaultItem)
    font.setBold(true);
  painter->setFont(font);
  const QColor text = !enabled   ? item->palette.color(QPalette::Disabled, QPalette::Text)
                      : selected ? Colours.selectedText
                                 : item->palette.color(QPalette::Active, QPalette::Text);
  painter->setPen(text);
  const QRect textRect = r.adjusted(column.width() + kTextGap, 0, -kArrowWidth, 0);
  // Qt joins label and shortcut with a tab. Section 0 is the text before the first tab; the second
  // call takes the rest and is empty when there is no tab.
  const QString label = item->text.section(QLatin1Char('\t'), 0, 0);
  const QString shortcut = item->text.section(QLatin1Char('\t'), 1);
  const int flags = Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine;
  painter->drawText(textRect, flags | Qt::AlignLeft, label);
  if (!shortcut.isEmpty())
    painter->drawText(textRect, flags | Qt::AlignRight, shortcut);
  if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
    QStyleOption arrow = *option;
    arrow.rect = QRect(r.right() - kArrowWidth, r.top(), kArrowWidth, r.height());
    // The arrow is drawn by the base style from a copied option whose button text has the item's
    // text colour, so it follows the selected and disabled states.
    arrow.palette.setColor(QPalette::ButtonText, text);
    QProxyStyle::drawPrimitive(PE_IndicatorArrowRight, &arrow, painter, widget);
  }
  painter->restore();
}

int TMenuSkin::pixelMetric(PixelMetric metric, const QStyleOption* option,
                           const QWidget* widget) const {
  switch (metric) {
    case PM_MenuPanelWidth:
      // One pixel on each side keeps the items off the border that drawPrimitive paints.
      return 1;
    case PM_MenuHMargin:
    case PM_MenuVMargin:
      return 0;
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

QSize TMenuSkin::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                  const QWidget* widget) const {
  const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  if (type != CT_MenuItem || item == nullptr)
    return QProxyStyle::sizeFromContents(type, option, size, widget);
  if (item->menuItemType == QStyleOptionMenuItem::Separator)
    return QSize(size.width(), 7);
  QFont font = item->font;
  font.setBold(true);  // room for the default item's bold text
  const QFontMetrics metrics(font);
  const QString label = item->text.section(QLatin1Char('\t'), 0, 0);
  const QString shortcut = item->text.section(QLatin1Char('\t'), 1);
  // A label of 60 pixels with a shortcut of 40 gives 24 + 1 + 8 + 60 + 14 = 107, then 24 + 40
  // more, then a last gap of 8: 179 in all.
  int width = kIconColumnWidth + 1 + kTextGap + metrics.horizontalAdvance(label) + kArrowWidth;
  if (!shortcut.isEmpty())
    width += 3 * kTextGap + metrics.horizontalAdvance(shortcut);
  return QSize(width + kTextGap, std::max(kItemHeight, metrics.height() + 6));
}

TMenuSkin& MenuSkin() {
  QCoreApplication* app = QCoreApplication::instance();
  // The skin is found again as a direct child of the application object, so no static pointer
  // outlives it. The application must exist before the first call.
  if (auto* existing = app->findChild<TMenuSkin*>(QString(), Qt::FindDirectChildrenOnly))
    return *existing;
  auto* skin = new TMenuSkin;
  skin->setParent(app);
  return *skin;
}

void SkinMenu(QMenu& menu) {
  menu.setStyle(&MenuSkin());
  // A widget's style isn't passed on to its children, so each sub-menu is set in turn. Sub-menus
  // attached after this call aren't reached.
  for (QAction* action : menu.actions()) {
    if (QMenu* sub = action->menu())
      SkinMenu(*sub);
  }
}

}  // namespace brindle::ui
