#include "app/single_instance.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <system_error>

namespace brindle::app {

namespace {

// The whole conversation: this request one way, this acknowledgement the other.
const QByteArray kRequest = QByteArrayLiteral("BRINDLE RAISE 1\n");
const QByteArray kAcknowledgement = QByteArrayLiteral("OK\n");

// Waits, in milliseconds. Claims are a few milliseconds long, so the lock wait only matters
// when a claiming program hangs.
constexpr int kLockWait = 5000;
constexpr int kConnectWait = 1000;
constexpr int kAcknowledgementWait = 10000;
constexpr int kRequestWait = 5000;

// `folder` with links, "." and ".." resolved and no trailing "/"; made absolute and normal
// by its spelling alone when it cannot be resolved.
std::string CanonicalFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path path = fs::canonical(folder, error);
  if (error)
    path = fs::absolute(folder, error).lexically_normal();
  std::string text = path.native();
  while (text.size() > 1 && text.back() == '/')
    text.pop_back();
  return text;
}

}  // namespace

TSingleInstance::TSingleInstance(const std::string& kbFolder, QObject* parent)
    : QObject(parent), serverName_(ServerName(kbFolder)) {}

QString TSingleInstance::ServerName(const std::string& kbFolder) {
  const QString runtimeFolder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (runtimeFolder.isEmpty())
    return {};
  // The key is made of bytes, so folder names that are not UTF-8 stay apart.
  QCryptographicHash key(QCryptographicHash::Sha256);
  key.addData(QByteArray::number(static_cast<qulonglong>(getuid())) + '\n');
  key.addData(QByteArray::fromStdString(CanonicalFolder(kbFolder)));
  return runtimeFolder + QStringLiteral("/brindle-") +
         QString::fromLatin1(key.result().toHex().left(32));
}

TSingleInstance::TClaim TSingleInstance::Claim() {
  if (serverName_.isEmpty()) {
    errorText_ = QStringLiteral("there is no runtime folder for this user");
    return TClaim::Unguarded;
  }
  // One claim at a time, so that two starts at once never both listen, nor one removes the
  // socket the other has just made. Without the lock the steps below still work.
  QLockFile lock(serverName_ + QStringLiteral(".lock"));
  if (!lock.tryLock(kLockWait))
    qWarning("Brindle: cannot lock %s; claiming the knowledge base without it",
             qPrintable(lock.fileName()));
  QLocalSocket socket;
  socket.connectToServer(serverName_);
  if (socket.waitForConnected(kConnectWait)) {
    lock.unlock();
    return RequestRaise(socket) ? TClaim::HandedOver : TClaim::NoAnswer;
  }
  // Nobody listens: a socket file still there was left by a program that was killed.
  QLocalServer::removeServer(serverName_);
  auto* server = new QLocalServer(this);
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(serverName_)) {
    errorText_ = serverName_ + QStringLiteral(": ") + server->errorString();
    delete server;
    return TClaim::Unguarded;
  }
  server_ = server;
  connect(server_, &QLocalServer::newConnection, this, &TSingleInstance::AcceptConnections);
  return TClaim::First;
}

bool TSingleInstance::RequestRaise(QLocalSocket& socket) {
  socket.setReadBufferSize(kAcknowledgement.size());
  socket.write(kRequest);
  // A local event loop rather than waitForReadyRead, so that a program listening in this
  // same thread can answer.
  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
    if (socket.bytesAvailable() >= kAcknowledgement.size())
      loop.quit();
  });
  connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
  deadline.start(kAcknowledgementWait);
  loop.exec();
  return socket.read(kAcknowledgement.size()) == kAcknowledgement;
}

void TSingleInstance::AcceptConnections() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    // Never more than the request is read in.
    socket->setReadBufferSize(kRequest.size());
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadRequest(*socket); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A caller that never completes its request is dropped.
    QTimer::singleShot(kRequestWait, socket, [socket] {
      socket->abort();
      socket->deleteLater();
    });
    ReadRequest(*socket);
  }
}

void TSingleInstance::ReadRequest(QLocalSocket& socket) {
  const QByteArray received = socket.peek(kRequest.size());
  if (!kRequest.startsWith(received)) {
    socket.abort();
    socket.deleteLater();
    return;
  }
  if (received.size() < kRequest.size())
    return;  // the rest is on its way
  // Whatever follows the request is left unread.
  disconnect(&socket, &QLocalSocket::readyRead, this, nullptr);
  socket.write(kAcknowledgement);
  socket.disconnectFromServer();
  emit RaiseRequested();
}

void BringToFront(QWidget& window) {
  window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
  window.show();
  window.raise();
  window.activateWindow();
}

}  // namespace brindle::app
