// One desktop program per knowledge base: a second start finds the first and has its window
// brought to the front; knowledge bases in different folders run side by side; a socket left
// by a killed program is taken over; anything but the fixed request is refused; the real
// program started twice on one folder ends the second start and keeps the first.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <cstring>
#include <string>

#include "app/single_instance.h"

using brindle::app::BringToFront;
using brindle::app::TSingleInstance;
using TClaim = TSingleInstance::TClaim;

namespace {

std::string FolderOf(const QTemporaryDir& dir) {
  return QFile::encodeName(dir.path()).toStdString();
}

// Binds a socket file at `path` and closes it without removing the file, as a program that
// was killed leaves it behind. False when that failed.
bool LeaveDeadSocket(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (name.size() >= static_cast<qsizetype>(sizeof(address.sun_path)))
    return false;
  std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (socket < 0)
    return false;
  const bool bound =
      ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  ::close(socket);
  return bound && QFileInfo::exists(path);
}

// A start of the program on `folder`, and the raise requests it got.
struct TStart {
  explicit TStart(const std::string& folder) : instance(folder) {}
  // True when it is the first on its folder.
  bool Claim() { return instance.Claim() == TClaim::First; }

  TSingleInstance instance;
  QSignalSpy raised{&instance, &TSingleInstance::RaiseRequested};
};

// What a start on `folder` finds; it ends right after.
TClaim StartOn(const std::string& folder) {
  TSingleInstance start(folder);
  return start.Claim();
}

// A program on a knowledge base of its own, and a caller that talks to it directly.
struct TCall {
  // True when the program listens and the caller is connected to it.
  bool Connect() {
    if (!program.Claim())
      return false;
    caller.connectToServer(TSingleInstance::ServerName(FolderOf(kb)));
    return caller.waitForConnected();
  }

  QTemporaryDir kb;
  TStart program{FolderOf(kb)};
  QLocalSocket caller;
  QSignalSpy dropped{&caller, &QLocalSocket::disconnected};
};

}  // namespace

class TSingleInstanceTest : public QObject {
  Q_OBJECT

  // The sockets of this test, apart from those of programs the user runs.
  QTemporaryDir runtimeFolder_;

 private slots:
  void initTestCase() {
    QVERIFY(runtimeFolder_.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeFolder_.path()));
  }

  void aSecondStartRaisesTheFirst() {
    QTemporaryDir kb;
    TStart first(FolderOf(kb));
    QVERIFY(first.Claim());
    QCOMPARE(StartOn(FolderOf(kb)), TClaim::HandedOver);
    QCOMPARE(first.raised.count(), 1);
    // The same folder by another spelling is the same knowledge base.
    QCOMPARE(StartOn(FolderOf(kb) + "/"), TClaim::HandedOver);
    QCOMPARE(first.raised.count(), 2);
  }

  void theFirstEndingFreesTheFolder() {
    QTemporaryDir kb;
    QCOMPARE(StartOn(FolderOf(kb)), TClaim::First);
    QCOMPARE(StartOn(FolderOf(kb)), TClaim::First);
  }

  void differentFoldersRunSideBySide() {
    QTemporaryDir one;
    QTemporaryDir other;
    TStart first(FolderOf(one));
    QVERIFY(first.Claim());
    TStart beside(FolderOf(other));
    QVERIFY(beside.Claim());
    QCOMPARE(StartOn(FolderOf(other)), TClaim::HandedOver);
    QCOMPARE(beside.raised.count(), 1);
    QCOMPARE(first.raised.count(), 0);
  }

  void theNameFollowsTheFolderNotItsSpelling_data() {
    QTest::addColumn<QString>("spelling");
    QTest::addColumn<bool>("same");
    QTest::newRow("trailing slash") << "kb/" << true;
    QTest::newRow("dot dot") << "kb/sub/../" << true;
    QTest::newRow("dot") << "./kb/." << true;
    QTest::newRow("link") << "link" << true;
    QTest::newRow("another folder") << "other" << false;
    QTest::newRow("a folder inside") << "kb/sub" << false;
  }

  void theNameFollowsTheFolderNotItsSpelling() {
    QFETCH(QString, spelling);
    QFETCH(bool, same);
    QTemporaryDir root;
    QDir folder(root.path());
    QVERIFY(folder.mkpath("kb/sub") && folder.mkpath("other"));
    QVERIFY(QFile::link(folder.filePath("kb"), folder.filePath("link")));
    const QString kbName = TSingleInstance::ServerName(FolderOf(root) + "/kb");
    QVERIFY(!kbName.isEmpty());
    QCOMPARE(TSingleInstance::ServerName(FolderOf(root) + "/" + spelling.toStdString()) == kbName,
             same);
  }

  void foldersThatAreNotUtf8StayApart() {
    // Both names would read as the same replacement character if decoded as UTF-8.
    QCOMPARE(TSingleInstance::ServerName("/tmp/brindle-\xff") ==
                 TSingleInstance::ServerName("/tmp/brindle-\xfe"),
             false);
  }

  void aSocketLeftByAKilledProgramIsTakenOver() {
    QTemporaryDir kb;
    QVERIFY(LeaveDeadSocket(TSingleInstance::ServerName(FolderOf(kb))));
    TStart first(FolderOf(kb));
    QVERIFY(first.Claim());
    QCOMPARE(StartOn(FolderOf(kb)), TClaim::HandedOver);
    QCOMPARE(first.raised.count(), 1);
  }

  void anythingButTheRequestIsRefused_data() {
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("other case") << QByteArray("brindle raise 1\n");
    QTest::newRow("CR LF") << QByteArray("BRINDLE RAISE 1\r\n");
    QTest::newRow("NUL and ESC") << QByteArray("BRINDLE\0\x1b[2J RAISE", 18);
    QTest::newRow("byte 26") << QByteArray("\x1a");
    QTest::newRow("another version") << QByteArray("BRINDLE RAISE 2\n");
    QTest::newRow("a megabyte") << QByteArray(1 << 20, 'B');
    QTest::newRow("an emoji") << QByteArray("\xf0\x9f\x98\x80");
    // Never completed: dropped when its time is up.
    QTest::newRow("the start only") << QByteArray("BRINDLE RAI");
  }

  void anythingButTheRequestIsRefused() {
    QFETCH(QByteArray, sent);
    TCall call;
    QVERIFY(call.Connect());
    call.caller.write(sent);
    QVERIFY(call.dropped.wait(20000));
    QCOMPARE(call.program.raised.count(), 0);
    QCOMPARE(call.caller.readAll(), QByteArray());
  }

  void theRequestIsAnswered() {
    TCall call;
    QVERIFY(call.Connect());
    // In two pieces, as a slow caller sends it.
    call.caller.write("BRINDLE ");
    QVERIFY(call.caller.waitForBytesWritten());
    QTest::qWait(20);
    call.caller.write("RAISE 1\n");
    QVERIFY(call.dropped.wait(20000));
    QCOMPARE(call.program.raised.count(), 1);
    QCOMPARE(call.caller.readAll(), QByteArray("OK\n"));
  }

  void theSocketIsTheUsersAlone() {
    QTemporaryDir kb;
    TStart first(FolderOf(kb));
    QVERIFY(first.Claim());
    const QFileInfo socket(TSingleInstance::ServerName(FolderOf(kb)));
    QVERIFY(socket.exists());
    QCOMPARE(socket.ownerId(), getuid());
    QCOMPARE(socket.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                     QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
             QFile::Permissions());
  }

  void theWindowComesToTheFront_data() {
    QTest::addColumn<Qt::WindowStates>("before");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<Qt::WindowStates>("after");
    QTest::newRow("behind others") << Qt::WindowStates() << true << Qt::WindowStates();
    QTest::newRow("minimised") << Qt::WindowStates(Qt::WindowMinimized) << true
                               << Qt::WindowStates();
    QTest::newRow("minimised from maximised")
        << Qt::WindowStates(Qt::WindowMinimized | Qt::WindowMaximized) << true
        << Qt::WindowStates(Qt::WindowMaximized);
    QTest::newRow("in the tray") << Qt::WindowStates(Qt::WindowMinimized) << false
                                 << Qt::WindowStates();
  }

  void theWindowComesToTheFront() {
    QFETCH(Qt::WindowStates, before);
    QFETCH(bool, visible);
    QFETCH(Qt::WindowStates, after);
    QWidget window;
    window.setWindowState(before);
    window.setVisible(visible);
    BringToFront(window);
    QVERIFY(window.isVisible());
    QCOMPARE(window.windowState() & ~Qt::WindowActive, after);
  }

  void theProgramStartedTwiceKeepsTheFirst() {
    QTemporaryDir home;
    QTemporaryDir cache;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("BRINDLE_HOME", home.path());
    environment.insert("XDG_CACHE_HOME", cache.path());
    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(BRINDLE_PROGRAM_PATH, {});
    QVERIFY(first.waitForStarted());
    const auto stop = qScopeGuard([&first] {
      first.kill();
      first.waitForFinished();
    });
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(TSingleInstance::ServerName(FolderOf(home))) ||
                                 first.state() != QProcess::Running,
                             60000);
    QCOMPARE(first.state(), QProcess::Running);

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(BRINDLE_PROGRAM_PATH, {});
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);

    // The command-line program works on the same knowledge base meanwhile.
    QProcess cli;
    cli.setProcessEnvironment(environment);
    cli.start(BRINDLE_CLI_PATH, {"--home", home.path(), "add-group", "Notes", "Notes"});
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 0);
    QVERIFY(QFileInfo(QDir(home.path()).filePath("Notes")).isDir());
  }
};

QTEST_MAIN(TSingleInstanceTest)
#include "single_instance_test.moc"
