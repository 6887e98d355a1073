// The menu skin shared by every window's menus: flat white menus with an icon column in
// RGB(166,202,240), the item under the pointer in RGB(255,216,157) with a border
// RGB(59,97,156) and purple text, a menu border RGB(101,116,179) and separators in the
// desktop's face colour.
#pragma once

#include <QColor>
#include <QProxyStyle>

class QMenu;

namespace brindle::ui {

struct TMenuColours {
  QColor background{255, 255, 255};
  QColor iconColumn{166, 202, 240};
  QColor selection{255, 216, 157};
  QColor selectionBorder{59, 97, 156};
  QColor selectedText{128, 0, 128};
  QColor border{101, 116, 179};
};

class TMenuSkin final : public QProxyStyle {
  Q_OBJECT
 public:
  static constexpr int kIconColumnWidth = 24;

  TMenuSkin();

  TMenuColours Colours;

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override;
};

// The application's menu skin, created on first use and owned by the application.
TMenuSkin& MenuSkin();

// Draws `menu` and its sub-menus with the menu skin.
void SkinMenu(QMenu& menu);

}  // namespace brindle::ui
