#include "ui/accessibility.h"

#include <QAccessibleWidget>
#include <QDialog>
#include <QMenu>
#include <QWidget>

namespace brindle::ui {
namespace {

// A top-level window: a frame or a dialog, with its open popup menus after its controls.
class TAccessibleWindow final : public QAccessibleWidget {
 public:
  explicit TAccessibleWindow(QWidget* window)
      : QAccessibleWidget(window, qobject_cast<QDialog*>(window) != nullptr ? QAccessible::Dialog
                                                                            : QAccessible::Window) {
  }

  int childCount() const override {
    return QAccessibleWidget::childCount() + static_cast<int>(OpenMenus().size());
  }

  QAccessibleInterface* child(int index) const override {
    const int controls = QAccessibleWidget::childCount();
    if (index < controls)
      return QAccessibleWidget::child(index);
    const QList<QMenu*> menus = OpenMenus();
    return index - controls < menus.size()
               ? QAccessible::queryAccessibleInterface(menus[index - controls])
               : nullptr;
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    const int own = QAccessibleWidget::indexOfChild(child);
    if (own >= 0 || child == nullptr)
      return own;
    const qsizetype menu = OpenMenus().indexOf(qobject_cast<QMenu*>(child->object()));
    return menu < 0 ? -1 : QAccessibleWidget::childCount() + static_cast<int>(menu);
  }

 private:
  // The shown menus of this window that are no sub-menu of another menu (those are reached
  // through their entry in the parent menu).
  QList<QMenu*> OpenMenus() const {
    QList<QMenu*> open;
    for (QMenu* menu : widget()->findChildren<QMenu*>()) {
      if (menu->isVisible() && menu->window() == menu &&
          qobject_cast<QMenu*>(menu->parentWidget()) == nullptr) {
        open.append(menu);
      }
    }
    return open;
  }
};

// Asked for each class from the most derived up, before Qt's own factory: only the plain
// QWidget and QDialog bases are taken, so Qt keeps its interfaces of message boxes and the like.
QAccessibleInterface* WindowFactory(const QString& className, QObject* object) {
  if (className != QLatin1String("QWidget") && className != QLatin1String("QDialog"))
    return nullptr;
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr || !widget->isWindow() || qobject_cast<QMenu*>(widget) != nullptr ||
      widget->windowType() == Qt::Popup || widget->windowType() == Qt::ToolTip) {
    return nullptr;
  }
  return new TAccessibleWindow(widget);
}

}  // namespace

void InstallAccessibleWindows() {
  QAccessible::removeFactory(&WindowFactory);  // installed once, however often asked
  QAccessible::installFactory(&WindowFactory);
}

void AnnounceTextChange(QWidget& widget) {
  QAccessibleEvent event(&widget, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
}

}  // namespace brindle::ui
