// What a screen reader learns about the windows beyond what Qt tells it by itself.
//
// Qt gives a top-level QWidget the role of a plain client area, so a window framed by the
// skinned frame (or any QWidget window) reads as a "filler". The factory installed here gives
// every top-level widget the role of a frame (a dialog for QDialog) and its caption as name.
// It also lists the window's open popup menus as its children: Qt leaves popups out of the
// application's children and out of their parent widget's, so without this an open menu and
// its entries are nowhere in the tree.
//
// A status line is a status bar whose message is a notification: a screen reader presents a
// new message as it appears, wherever the keyboard focus is (Qt 6.4 has no announcement event).
#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QTimer;
class QWidget;

namespace brindle::ui {

// Installs the window factory (again: no second copy) once the QApplication exists.
void InstallAccessibleWindows();

// `widget`'s shown text changed (a status line): a screen reader announces its new name.
void AnnounceTextChange(QWidget& widget);

// Tells a screen reader a status line's messages: `line` reads as a status bar and `message`,
// the label in it, as a notification. Owned by `line` (a child QObject).
class TStatusAnnouncer final : public QObject {
 public:
  // REQUIRES: `message` has no text yet, so that no reader saw it before it is marked.
  TStatusAnnouncer(QWidget& line, QLabel& message);

  // `message` shows a new text: its name changes at once; once the messages pause, it shows
  // anew as a notification with the last of them, which a reader speaks without taking the
  // focus (a search's steps are not spoken one by one). An empty text is not spoken, nor the
  // last spoken one when no other came between.
  void Announce();

 private:
  QLabel& message_;
  QTimer* pause_;
  QString announced_;     // the last text spoken
  bool changed_ = false;  // another text than `announced_` was shown since
};

}  // namespace brindle::ui
