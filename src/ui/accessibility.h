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

class QLabel;
class QTimer;
class QWidget;

namespace brindle::ui {

// Installs the window factory (again: no second copy) once the QApplication exists.
void InstallAccessibleWindows();

// `line` is a window's status line: a screen reader reads it as a status bar.
// REQUIRES: no reader saw `line` yet (call right after creating it).
void MarkStatusBar(QWidget& line);

// Tells a screen reader the messages of a status line's label `message`, which reads as a
// notification. Owned by `message` (a child QObject).
class TStatusAnnouncer final : public QObject {
 public:
  // REQUIRES: `message` has no text yet, so that no reader saw it before it is marked.
  explicit TStatusAnnouncer(QLabel& message);

  // `message` shows a new text: its name changes at once; once the messages pause, it shows
  // anew as a notification with the last of them, which a reader speaks without taking the
  // focus (a search's steps are not spoken one by one). An empty text is not spoken; the same
  // text again is (a second "File saved." confirms a second save).
  void Announce();

 private:
  QLabel& message_;
  QTimer* pause_;
};

}  // namespace brindle::ui
