// brindle-share-server: a reference sharing server for Brindle.
//
//   brindle-share-server [--listen HOST:PORT] [--db FILE|postgresql://...]
//                        [--tls-cert FILE --tls-key FILE] [--max-connections-per-address N]
//                        [--max-requests-per-second N] [--max-bodies-per-address N]
//                        [--body-memory-mb N]
//   brindle-share-server user add NAME PASSWORD|- [--batch] [--db FILE|postgresql://...]
//   brindle-share-server --help | --version
//
// It serves the sharing script brindle/servshare.php, by default on 127.0.0.1:8080 over
// plain HTTP (HTTPS with a certificate and key), and keeps accounts and shared posts in an
// SQLite file (share.db by default) or a PostgreSQL database that several server processes
// may share. Port 0 takes any free port; the address is printed as "listening on HOST:PORT".
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "server/account_gate.h"
#include "server/form_fields.h"
#include "server/http_listener.h"
#include "server/log_limiter.h"
#include "server/share_service.h"
#include "server/share_store.h"
#include "sharing/share_protocol.h"
#include "util/version.h"

namespace brindle::server {
namespace {

constexpr const char* kScriptPath = "/brindle/servshare.php";
// Threads that run requests (and PostgreSQL connections, one each). Connections that are
// only open take none.
constexpr int kWorkerThreads = 8;
// Descriptors kept free for the database and the log when connections are counted.
constexpr rlim_t kSpareDescriptors = 64;

struct TServeOptions {
  std::string listen = "127.0.0.1:8080";
  std::string db = "share.db";
  std::string tlsCertificate;
  std::string tlsKey;
  TListenOptions limits;  // the per-address limits and the body memory
};

// The options that take a count: name, the limit it sets, and the unit it is given in.
struct TCountOption {
  const char* name;
  size_t TListenOptions::*limit;
  size_t unit;
};
constexpr TCountOption kCountOptions[] = {
    {"--max-connections-per-address", &TListenOptions::maxConnectionsPerAddress, 1},
    {"--max-requests-per-second", &TListenOptions::requestsPerSecond, 1},
    {"--max-bodies-per-address", &TListenOptions::bodiesPerAddress, 1},
    {"--body-memory-mb", &TListenOptions::bodyMemory, 1024 * 1024},
};

void PrintUsage(std::FILE* out) {
  std::fputs(
      "usage: brindle-share-server [--listen HOST:PORT] [--db FILE|postgresql://...]\n"
      "                            [--tls-cert FILE --tls-key FILE]\n"
      "                            [--max-connections-per-address N (64)]\n"
      "                            [--max-requests-per-second N (1000; 0: no limit)]\n"
      "                            [--max-bodies-per-address N (4)] [--body-memory-mb N (128)]\n"
      "       brindle-share-server user add NAME PASSWORD|- [--batch] [--db ...]\n"
      "       brindle-share-server --help | --version\n"
      "  PASSWORD - reads the password from the first line of standard input.\n",
      out);
}

// A usage error: the problem and the usage on standard error, exit status 2.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "brindle-share-server: %s\n", problem.c_str());
  PrintUsage(stderr);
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

void Write(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
}

THttpReply Answer(TShareService& service, const THttpRequest& request,
                  const TAccountGate::TLog& log) {
  const size_t query = std::min(request.target.find('?'), request.target.size());
  if (request.target.compare(0, query, kScriptPath) != 0)
    return {404, "Not found.", std::nullopt, false};
  const TFields fields =
      request.post
          ? ParseFields(WholeFields(request.body, !request.partial), TFieldCoding::Form)
          : ParseFields(std::string_view(request.target).substr(query), TFieldCoding::Query);
  try {
    const TRequester requester{request.address, request.admitted};
    TServiceReply reply =
        request.partial ? service.Admit(fields, requester) : service.Handle(fields, requester);
    return {200, std::move(reply.text), reply.retryAt, reply.proceed};
  } catch (const std::exception& error) {
    log(std::string("request failed: ") + error.what());
    return {200, "ERR=Server error, please try again later.", std::nullopt, false};
  }
}

// Idle connections cost a descriptor each: take every descriptor the system allows, and
// count connections against that.
size_t RaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
    return 1024 - kSpareDescriptors;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  getrlimit(RLIMIT_NOFILE, &limit);
  return limit.rlim_cur > 2 * kSpareDescriptors ? limit.rlim_cur - kSpareDescriptors
                                                : kSpareDescriptors;
}

int Serve(const TServeOptions& options) {
  std::string host;
  int port = 0;
  if (!SplitAddress(options.listen, host, port))
    return Usage("--listen needs HOST:PORT");
  if (options.tlsCertificate.empty() != options.tlsKey.empty())
    return Usage("--tls-cert and --tls-key go together");

  // Request bodies of megabytes go back to the system when freed, not to a heap that only
  // grows.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);

  // SIGINT and SIGTERM stop the server cleanly; one thread waits for them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  const auto store = OpenShareStore(options.db, kWorkerThreads);
  // A failure that repeats for every request is logged once per interval, with its count.
  TLogLimiter limiter(Write);
  const TAccountGate::TLog log = [&limiter](const std::string& line) { limiter.Log(line); };
  TAccountGate gate(*store, log);
  TShareService service(*store, gate, log);
  TListenOptions listen = options.limits;
  listen.host = host;
  listen.port = port;
  listen.tlsCertificate = options.tlsCertificate;
  listen.tlsKey = options.tlsKey;
  listen.workers = kWorkerThreads;
  listen.maxConnections = RaiseDescriptorLimit();
  listen.ready = LoginArrived;
  THttpListener listener(listen, [&service, &log](const THttpRequest& request) {
    return Answer(service, request, log);
  });
  std::printf("listening on %s:%d\n", host.c_str(), listener.Port());
  std::fflush(stdout);

  std::thread stopper([&] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    listener.Stop();
  });
  listener.Run();
  // Ended by a signal (the waiting thread has ended or is about to): make sure it ends.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  return 0;
}

int AddUser(const std::vector<std::string>& args, const std::string& db, bool batch) {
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
  const bool added =
      OpenShareStore(db, 1)->PutAccount(NewAccount(name, PasswordDigest(password), batch));
  std::printf("%s user %s%s\n", added ? "added" : "updated", name.c_str(),
              batch ? " (batch uploads allowed)" : "");
  return 0;
}

int Run(int argc, char** argv) {
  std::vector<std::string> args;
  TServeOptions options;
  bool batch = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string* value = arg == "--listen"     ? &options.listen
                         : arg == "--db"       ? &options.db
                         : arg == "--tls-cert" ? &options.tlsCertificate
                         : arg == "--tls-key"  ? &options.tlsKey
                                               : nullptr;
    const auto count = std::find_if(std::begin(kCountOptions), std::end(kCountOptions),
                                    [&](const TCountOption& option) { return arg == option.name; });
    if (value != nullptr && i + 1 < argc) {
      *value = argv[++i];
    } else if (count != std::end(kCountOptions)) {
      const std::string digits = i + 1 < argc ? argv[++i] : "";
      if (digits.empty() || digits.size() > 9 || !IsPostId(digits))
        return Usage(arg + " needs a number");
      options.limits.*(count->limit) = std::stoul(digits) * count->unit;
    } else if (arg == "--batch") {
      batch = true;
    } else if (arg == "--version") {
      std::printf("brindle-share-server %s\n", kProgramVersion);
      return 0;
    } else if (arg == "--help") {
      std::puts("brindle-share-server: a sharing server for Brindle");
      PrintUsage(stdout);
      return 0;
    } else if (arg.starts_with("--")) {
      return Usage(value != nullptr ? arg + " needs a value" : "unknown option " + arg);
    } else {
      args.push_back(arg);
    }
  }
  if (args.empty())
    return batch ? Usage("--batch belongs to user add") : Serve(options);
  if (args.size() >= 2 && args[0] == "user" && args[1] == "add") {
    return AddUser(args, options.db, batch);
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
