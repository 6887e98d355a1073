#include "ui/multi_on_idle.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QWidget>
#include <algorithm>
#include <exception>

namespace brindle::ui {
namespace {

// A control the handlers hear about: not a window itself, and the mouse not captured by
// another control.
bool Reportable(const QWidget* control) {
  const QWidget* grabber = QWidget::mouseGrabber();
  return control != nullptr && !control->isWindow() && (grabber == nullptr || grabber == control);
}

}  // namespace

TMultiOnIdleMan& TMultiOnIdleMan::Instance() {
  QCoreApplication* app = QCoreApplication::instance();
  if (auto* existing = app->findChild<TMultiOnIdleMan*>(QString(), Qt::FindDirectChildrenOnly))
    return *existing;
  return *new TMultiOnIdleMan(app);
}

TMultiOnIdleMan::TMultiOnIdleMan(QObject* parent) : QObject(parent) {
  errorSink_ = [](const QString& caption, const QString& text) {
    QMessageBox::warning(nullptr, caption, text);
  };
  parent->installEventFilter(this);
}

bool TMultiOnIdleMan::AddHoverHandler(const QString& name, const QObject* owner,
                                      THoverCallback enter, THoverCallback leave) {
  const bool known = std::any_of(handlers_.begin(), handlers_.end(),
                                 [owner](const THoverRecord& r) { return r.owner == owner; });
  if (known) {
    errorSink_(QStringLiteral("Insert Error"), QStringLiteral("Error(OnImageIdleList.Insert) : ") +
                                                   name + QString::fromUtf8(" 已经存在"));
    return false;
  }
  handlers_.push_back(THoverRecord{name, owner, std::move(enter), std::move(leave)});
  return true;
}

void TMultiOnIdleMan::RemoveHoverHandler(const QObject* owner) {
  std::erase_if(handlers_, [owner](const THoverRecord& r) { return r.owner == owner; });
}

bool TMultiOnIdleMan::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
    if (auto* widget = qobject_cast<QWidget*>(watched)) {
      // Qt enters a chain of widgets from the window down, so the last one entered is the
      // one under the pointer; leaving a widget puts the pointer over its parent.
      if (event->type() == QEvent::Enter)
        PointerOver(widget);
      else if (widget == current_)
        PointerOver(widget->isWindow() ? nullptr : widget->parentWidget());
    }
  }
  return false;
}

void TMultiOnIdleMan::PointerOver(QWidget* control) {
  if (control == current_)
    return;
  // A copy: a handler may register or remove handlers.
  const std::vector<THoverRecord> handlers = handlers_;
  const auto callEach = [&handlers](THoverCallback THoverRecord::*which, QWidget* c) {
    for (const THoverRecord& record : handlers) {
      try {
        (record.*which)(c);
      } catch (const std::exception&) {
        // A failing handler is skipped; the others still run.
      }
    }
  };
  if (Reportable(current_))
    callEach(&THoverRecord::leave, current_);
  current_ = Reportable(control) ? control : nullptr;
  if (current_ != nullptr)
    callEach(&THoverRecord::enter, current_);
}

}  // namespace brindle::ui
