// TMultiOnIdleMan: the hover tracker. It follows the control under the mouse pointer and
// tells every registered handler when the pointer leaves one control and enters another;
// each handler reacts only to the controls it cares about (a frame to its caption buttons).
//
// One tracker per application (Instance()); it watches the application's enter and leave
// events. Top-level windows themselves are never reported.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace brindle::ui {

class TMultiOnIdleMan final : public QObject {
  Q_OBJECT
 public:
  using THoverCallback = std::function<void(QWidget* control)>;
  // Shows an error message (caption, text); a message box unless replaced.
  using TErrorSink = std::function<void(const QString& caption, const QString& text)>;

  // The application's tracker, created on first use and owned by the application.
  static TMultiOnIdleMan& Instance();

  // Registers the enter and leave callbacks of `owner` under `name`. A second registration
  // of the same owner is refused with the message "Error(OnImageIdleList.Insert) : <name>
  // 已经存在" captioned "Insert Error", and false.
  bool AddHoverHandler(const QString& name, const QObject* owner, THoverCallback enter,
                       THoverCallback leave);
  // Removes every entry of `owner`.
  void RemoveHoverHandler(const QObject* owner);

  void SetErrorSink(TErrorSink sink) { errorSink_ = std::move(sink); }
  // The control last reported as under the pointer (null when none).
  QWidget* Current() const { return current_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit TMultiOnIdleMan(QObject* parent);
  // The pointer is now over `control` (null: over nothing the tracker reports).
  void PointerOver(QWidget* control);

  struct THoverRecord {
    QString name;
    const QObject* owner = nullptr;
    THoverCallback enter;
    THoverCallback leave;
  };
  std::vector<THoverRecord> handlers_;
  QPointer<QWidget> current_;
  TErrorSink errorSink_;
};

}  // namespace brindle::ui
