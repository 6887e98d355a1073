// The server's HTTP layer: event-driven, so that connections that are idle, slow or hostile
// cost a little memory each and never hold up other clients.
//
// One thread runs every connection's reads and writes (and TLS); whole requests go to a pool
// of worker threads, which run the handler. A connection must send a whole request head
// within kHeadSeconds of opening or of its previous reply, and the body within
// kRequestSeconds of that; a body announced larger than the limit is refused before it is
// read, and one that grows past it (chunked) is cut off. Only loopback and operators' own
// proxies may set the client's address (X-Real-IP).
//
// Heads are read strictly: a bare CR or LF, a folded field line (obs-fold), a blank before a
// field's colon, a transfer coding other than chunked, or both Transfer-Encoding and
// Content-Length are answered 400 (an unknown coding 501), a head past kMaxHeadBytes 431, and
// the connection is closed after the reply.
//
// A POST body is let in only once its sender is known: unless it is whole within
// preLoginBytes, the handler first sees the part of the body that has arrived, as a partial
// request, when `ready` says that part is enough or preLoginBytes have come; it answers (the
// connection closes, the rest of the body unread) or lets the body in (THttpReply::proceed). Bodies
// let in share bodyMemory bytes: a body that would pass it is answered kBusyReply.
//
// Per client address (IPv6 by /64, AddressKey): at most maxConnectionsPerAddress open
// connections (counted by the peer's address; further ones are answered kBusyReply and
// closed), requestsPerSecond requests (a burst of twice as many; further ones are answered
// kSlowDownReply) and bodiesPerAddress bodies being read at once (kBusyReply).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace brindle::server {

inline constexpr size_t kMaxRequestBytes = 32 * 1024 * 1024;
inline constexpr size_t kMaxHeadBytes = 16 * 1024;
inline constexpr int kHeadSeconds = 10;
inline constexpr int kRequestSeconds = 60;
inline constexpr int kWriteSeconds = 60;
inline constexpr const char* kTooLargeReply = "ERR=Request too large.";
inline constexpr const char* kBusyReply = "ERR=The server is busy, please try again later.";
inline constexpr const char* kSlowDownReply =
    "ERR=Too many requests from your address, please try again later.";
inline constexpr const char* kTooManyConnectionsReply =
    "ERR=Too many connections from your address.";

struct THttpRequest {
  bool post = false;      // POST; otherwise GET (other methods do not reach the handler)
  std::string target;     // as sent: path and query
  std::string body;       // a POST's body
  std::string address;    // the client's IP address
  bool admitted = false;  // handled again after waiting (THttpReply::retryAt)
  // Only the part of a POST's body that has arrived: the handler decides whether the rest
  // is let in.
  bool partial = false;
};

struct THttpReply {
  int status = 200;
  std::string body;  // sent as text/plain
  // Nothing is answered yet: the same request goes to the handler again, admitted, at this
  // time. The connection waits meanwhile without holding a worker.
  std::optional<std::chrono::steady_clock::time_point> retryAt;
  // To a partial request: nothing is answered yet; the body is read and the whole request
  // handled again, admitted.
  bool proceed = false;
};

// Runs on a worker thread; must not throw.
using THttpHandler = std::function<THttpReply(const THttpRequest&)>;
// Whether the start of a POST body is enough for the handler to decide on it. Runs on the
// I/O thread: must be cheap and must not throw.
using TBodyReady = std::function<bool(std::string_view bodyStart)>;

struct TListenOptions {
  std::string host;
  int port = 0;                // 0: any free port
  std::string tlsCertificate;  // PEM chain file; with tlsKey, connections speak TLS
  std::string tlsKey;          // PEM private key file
  int workers = 8;
  size_t maxConnections = 10000;  // further connections are closed at once
  size_t maxConnectionsPerAddress = 64;
  size_t requestsPerSecond = 1000;  // 0: no limit
  size_t bodiesPerAddress = 4;
  size_t bodyMemory = 128 * 1024 * 1024;  // bytes of the bodies let in, together
  size_t preLoginBytes = 256 * 1024;      // of a body before the handler decides on it
  TBodyReady ready;                       // none: decided on only when whole
};

class THttpListener {
 public:
  // Binds the listening socket (and loads the TLS files). Throws std::runtime_error naming
  // what failed.
  THttpListener(const TListenOptions& options, THttpHandler handler);
  ~THttpListener();
  THttpListener(const THttpListener&) = delete;
  THttpListener& operator=(const THttpListener&) = delete;

  // The port listened on.
  int Port() const;
  // Serves until Stop.
  void Run();
  // From any thread, also before Run.
  void Stop();

  // What the connections share; defined beside them.
  struct TState;

 private:
  std::unique_ptr<TState> state_;
};

}  // namespace brindle::server
