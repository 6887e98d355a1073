// brindle-share-server: a reference sharing server for Brindle.
//
//   brindle-share-server [--listen HOST:PORT] [--db FILE]
//   brindle-share-server user add NAME PASSWORD|- [--batch] [--db FILE]
//   brindle-share-server --version
//
// It serves the sharing script brindle/servshare.php over plain HTTP, by default on
// 127.0.0.1:8080, and keeps accounts and shared posts in an SQLite file (share.db by
// default). Port 0 takes any free port; the address is printed as "listening on HOST:PORT".
#include <httplib.h>
#include <signal.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "server/form_fields.h"
#include "server/share_service.h"
#include "server/share_store.h"
#include "sharing/share_protocol.h"
#include "util/version.h"

namespace brindle::server {
namespace {

constexpr const char* kScriptPath = "/brindle/servshare.php";
constexpr size_t kMaxRequestBytes = 32 * 1024 * 1024;

// Every open connection holds a worker thread until it is closed, also while it sends
// nothing. The pool is sized far above the idle connections that clients (or someone
// holding connections open) may keep, so a request always finds a free worker; a connection
// that stays silent is closed after a few seconds.
constexpr size_t kWorkerThreads = 256;
constexpr time_t kReadTimeoutSeconds = 5;       // between two reads of a request
constexpr time_t kKeepAliveTimeoutSeconds = 5;  // waiting for the next request
constexpr time_t kWriteTimeoutSeconds = 5;

int Usage(const std::string& problem) {
  std::fprintf(stderr,
               "brindle-share-server: %s\n"
               "usage: brindle-share-server [--listen HOST:PORT] [--db FILE]\n"
               "       brindle-share-server user add NAME PASSWORD|- [--batch] [--db FILE]\n"
               "       brindle-share-server --version\n"
               "  PASSWORD - reads the password from the first line of standard input.\n",
               problem.c_str());
  return 2;
}

// HOST:PORT, [IPv6]:PORT.
bool SplitAddress(const std::string& address, std::string& host, int& port) {
  const size_t colon = address.rfind(':');
  if (colon == std::string::npos || colon + 1 == address.size())
    return false;
  host = address.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  const std::string digits = address.substr(colon + 1);
  if (host.empty() || digits.size() > 5 || !IsPostId(digits))
    return false;
  port = std::stoi(digits);
  return port <= 65535;
}

void Reply(httplib::Response& response, TShareService& service, const TFields& fields) {
  std::string reply;
  try {
    reply = service.Handle(fields);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "request failed: %s\n", error.what());
    reply = "ERR=Server error, please try again later.";
  }
  response.set_content(reply, "text/plain");
}

int Serve(const std::string& listen, const std::string& dbPath) {
  std::string host;
  int port = 0;
  if (!SplitAddress(listen, host, port))
    return Usage("--listen needs HOST:PORT");

  // SIGINT and SIGTERM stop the server cleanly; one thread waits for them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  TShareStore store(dbPath);
  TShareService service(store);
  httplib::Server server;
  server.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
  server.set_read_timeout(kReadTimeoutSeconds);
  server.set_keep_alive_timeout(kKeepAliveTimeoutSeconds);
  server.set_write_timeout(kWriteTimeoutSeconds);
  // The library listens with a backlog of 5: further connections would wait for the kernel
  // to retry their handshake, seconds later. The listening socket is kept to raise it.
  int listenSocket = -1;
  server.set_socket_options([&listenSocket](socket_t fd) {
    httplib::default_socket_options(fd);
    listenSocket = fd;
  });
  server.Get(kScriptPath, [&](const httplib::Request& request, httplib::Response& response) {
    const size_t query = request.target.find('?');
    Reply(response, service,
          ParseFields(query == std::string::npos ? std::string_view()
                                                 : std::string_view(request.target).substr(query),
                      TFieldCoding::Query));
  });
  // The body is read here, not by the library, which would refuse long form bodies.
  server.Post(kScriptPath, [&](const httplib::Request&, httplib::Response& response,
                               const httplib::ContentReader& content) {
    std::string body;
    bool tooLarge = false;
    content([&](const char* data, size_t length) {
      tooLarge = tooLarge || body.size() + length > kMaxRequestBytes;
      if (!tooLarge)
        body.append(data, length);
      return true;
    });
    if (tooLarge) {
      response.set_content("ERR=Request too large.", "text/plain");
      return;
    }
    Reply(response, service, ParseFields(body, TFieldCoding::Form));
  });

  const int bound =
      port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
  if (bound < 0 || ::listen(listenSocket, SOMAXCONN) != 0) {
    std::fprintf(stderr, "brindle-share-server: cannot listen on %s\n", listen.c_str());
    return 1;
  }
  std::printf("listening on %s:%d\n", host.c_str(), bound);
  std::fflush(stdout);

  std::atomic<bool> listenEnded = false;
  std::thread stopper([&] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    // A signal that comes before the accept loop has started would be lost by stop():
    // wait until the server runs (or has already given up).
    while (!server.is_running() && !listenEnded) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    server.stop();
  });
  const bool served = server.listen_after_bind();
  // Ended by a signal, or by a failure: make sure the waiting thread ends too.
  listenEnded = true;
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  return served ? 0 : 1;
}

int AddUser(const std::vector<std::string>& args, const std::string& dbPath, bool batch) {
  if (args.size() != 4)
    return Usage("user add needs NAME and PASSWORD");
  const std::string& name = args[2];
  std::string password = args[3];
  if (password == "-" && !std::getline(std::cin, password)) {
    return Usage("no password on standard input");
  }
  if (!password.empty() && password.back() == '\r')
    password.pop_back();
  if (name.empty() || password.empty())
    return Usage("NAME and PASSWORD may not be empty");
  if (!IsCarriableUserName(name)) {
    return Usage(
        "NAME may not hold a blank, \"&\", \"#\", \"%\", \"+\", \"=\" or a control "
        "character: the requests cannot carry it");
  }
  TShareStore store(dbPath);
  const bool added = store.AddUser(name, PasswordDigest(password), batch);
  std::printf("%s user %s%s\n", added ? "added" : "updated", name.c_str(),
              batch ? " (batch uploads allowed)" : "");
  return 0;
}

int Run(int argc, char** argv) {
  std::vector<std::string> args;
  std::string listen = "127.0.0.1:8080";
  std::string dbPath = "share.db";
  bool batch = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--listen" || arg == "--db") && i + 1 < argc) {
      (arg == "--listen" ? listen : dbPath) = argv[++i];
    } else if (arg == "--batch") {
      batch = true;
    } else if (arg == "--version") {
      std::printf("brindle-share-server %s\n", kProgramVersion);
      return 0;
    } else if (arg == "--help") {
      Usage("a sharing server for Brindle");
      return 0;
    } else if (arg.starts_with("--")) {
      return Usage("unknown option " + arg);
    } else {
      args.push_back(arg);
    }
  }
  if (args.empty())
    return batch ? Usage("--batch belongs to user add") : Serve(listen, dbPath);
  if (args.size() >= 2 && args[0] == "user" && args[1] == "add") {
    return AddUser(args, dbPath, batch);
  }
  return Usage("unknown command " + args[0]);
}

}  // namespace
}  // namespace brindle::server

int main(int argc, char** argv) {
  try {
    return brindle::server::Run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "brindle-share-server: %s\n", error.what());
    return 1;
  }
}
