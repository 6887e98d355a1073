#include "ui/accessibility.h"

#include <chrono>

#include <QAccessibleWidget>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QTimer>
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

// The properties that mark a status line (MarkStatusBar) and its message (TStatusAnnouncer).
constexpr char kStatusLine[] = "brindleStatusLine";
constexpr char kStatusMessage[] = "brindleStatusMessage";
// How long the messages pause before the last one is spoken.
constexpr std::chrono::milliseconds kAnnouncePause{300};

// A status line's message: a notification named by the shown text. Orca speaks a notification
// that becomes showing from any window of the active program; a label's new name it speaks
// only while the label has the focus, which a status line never takes.
class TAccessibleStatusMessage final : public QAccessibleWidget {
 public:
  explicit TAccessibleStatusMessage(QLabel* message)
      : QAccessibleWidget(message, QAccessible::Notification) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name)
      return static_cast<const QLabel*>(widget())->text().trimmed();
    return QAccessibleWidget::text(kind);
  }
};

// `widget`'s shown text changed: a reader learns its new name (Orca speaks that only while
// `widget` has the focus).
void TellNameChanged(QWidget& widget) {
  QAccessibleEvent event(&widget, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
}

bool Marked(const QObject& object, const char* mark) {
  return object.property(mark).toBool();
}

// Asked for each class from the most derived up, before Qt's own factory: only the plain
// QWidget and QDialog bases are taken, so Qt keeps its interfaces of message boxes and the like,
// and a marked status line's label.
QAccessibleInterface* WindowFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("QLabel") && Marked(*object, kStatusMessage))
    return new TAccessibleStatusMessage(static_cast<QLabel*>(object));
  if (className != QLatin1String("QWidget") && className != QLatin1String("QDialog"))
    return nullptr;
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget != nullptr && Marked(*widget, kStatusLine))
    return new QAccessibleWidget(widget, QAccessible::StatusBar);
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

void MarkStatusBar(QWidget& line) {
  line.setProperty(kStatusLine, true);
}

TStatusAnnouncer::TStatusAnnouncer(QLabel& message)
    : QObject(&message), message_(message), pause_(new QTimer(this)) {
  message.setProperty(kStatusMessage, true);
  pause_->setObjectName(QStringLiteral("StatusAnnouncePause"));
  pause_->setSingleShot(true);
  pause_->setInterval(kAnnouncePause);
  connect(pause_, &QTimer::timeout, this, [this] {
    if (message_.text().trimmed().isEmpty())
      return;
    // The label stays shown: the event tells a reader the notification is there to present.
    QAccessibleEvent shown(&message_, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
  });
}

void TStatusAnnouncer::Announce() {
  TellNameChanged(message_);
  pause_->start();
}

}  // namespace brindle::ui
