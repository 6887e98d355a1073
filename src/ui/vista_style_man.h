// TVistaStyleMan: the list of open frames, the shared style that frames created while it is
// switched on take (a background picture and a main area colour), and which look every
// frame shows: its own skinned frame or the desktop's window frame.
#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <vector>

namespace brindle::ui {

class TVistaForm;

class TVistaStyleMan final : public QObject {
  Q_OBJECT
 public:
  // The application's style manager, created on first use and owned by the application.
  static TVistaStyleMan& Instance();

  void Register(TVistaForm* frame);
  void Unregister(TVistaForm* frame);
  const std::vector<TVistaForm*>& Frames() const { return frames_; }

  // Shared styling: while on, frames created take SharedPicture as their background and
  // SharedMainAreaColor (when valid) as their main area colour.
  bool SharedStyling = false;
  QImage SharedPicture;
  QColor SharedMainAreaColor;

  // True: every frame shows the desktop's own window frame instead of the skinned one.
  // Changing it switches the frames that exist and those created later.
  bool SystemFrame() const { return systemFrame_; }
  void SetSystemFrame(bool on);

 private:
  explicit TVistaStyleMan(QObject* parent) : QObject(parent) {}

  std::vector<TVistaForm*> frames_;
  bool systemFrame_ = false;
};

}  // namespace brindle::ui
