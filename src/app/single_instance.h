// One desktop program per knowledge base: a second start on the same knowledge base folder
// asks the running program to bring its main window to the front and ends, instead of
// opening a second window over the same files. Programs on different folders run side by side.
//
// The programs meet at a local socket in the user's runtime folder, named after the user id
// and the knowledge base's canonical folder, that only this user may reach. The second start
// sends one fixed request and waits for a fixed acknowledgement; the first reads no more than
// the request's length and does nothing but raise its window.
#pragma once

#include <QObject>
#include <QString>
#include <string>

class QLocalServer;
class QLocalSocket;
class QWidget;

namespace brindle::app {

class TSingleInstance final : public QObject {
  Q_OBJECT
 public:
  // What Claim found.
  enum class TClaim {
    First,       // no program runs on the folder; this one now listens for later starts
    HandedOver,  // the program running on the folder acknowledged; this start should end
    NoAnswer,    // a program runs on the folder but did not acknowledge in time
    Unguarded,   // the socket could not be set up; later starts will not find this one
  };

  // Over the knowledge base folder `kbFolder` (bytes, as the core names it).
  explicit TSingleInstance(const std::string& kbFolder, QObject* parent = nullptr);

  // The socket's full path for `kbFolder` and this user; "" when the user has no runtime
  // folder. The same folder reached by another path (a link, "..", a trailing "/") gives the
  // same name.
  static QString ServerName(const std::string& kbFolder);

  // Looks for a program on the folder and hands over to it, or becomes the one that later
  // starts find (taking over a socket left behind by a program that was killed). Runs a local
  // event loop while it waits for the acknowledgement. Call once.
  TClaim Claim();
  // Why the socket could not be set up, after Unguarded.
  QString ErrorText() const { return errorText_; }

 signals:
  // A later start on the same folder asked for the window (only after Claim gave First).
  void RaiseRequested();

 private:
  // Sends the request over a connected socket; true when the acknowledgement came back.
  bool RequestRaise(QLocalSocket& socket);
  void AcceptConnections();
  void ReadRequest(QLocalSocket& socket);

  QString serverName_;
  QLocalServer* server_ = nullptr;  // child of this object while listening
  QString errorText_;
};

// Brings `window` to the front and gives it the focus: shown again when hidden (in the tray),
// out of the minimised state (a maximised window stays maximised), raised and activated.
void BringToFront(QWidget& window);

}  // namespace brindle::app
