// The server's HTTP layer: event-driven, so that connections that are idle, slow or hostile
// cost a little memory each and never hold up other clients.
//
// One thread runs every connection's reads and writes (and TLS); whole requests go to a pool
// of worker threads, which run the handler. A connection must send a whole request head
// within kHeadSeconds of opening or of its previous reply, and the body within
// kRequestSeconds of that; a body announced larger than the limit is refused before it is
// read, and one that grows past it (chunked) is cut off. Only loopback and operators' own
// proxies may set the client's address (X-Real-IP).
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

struct THttpRequest {
  bool post = false;      // POST; otherwise GET (other methods do not reach the handler)
  std::string target;     // as sent: path and query
  std::string body;       // a POST's body
  std::string address;    // the client's IP address
  bool admitted = false;  // handled again after waiting (THttpReply::retryAt)
};

struct THttpReply {
  int status = 200;
  std::string body;  // sent as text/plain
  // Nothing is answered yet: the same request goes to the handler again, admitted, at this
  // time. The connection waits meanwhile without holding a worker.
  std::optional<std::chrono::steady_clock::time_point> retryAt;
};

// Runs on a worker thread; must not throw.
using THttpHandler = std::function<THttpReply(const THttpRequest&)>;

struct TListenOptions {
  std::string host;
  int port = 0;                // 0: any free port
  std::string tlsCertificate;  // PEM chain file; with tlsKey, connections speak TLS
  std::string tlsKey;          // PEM private key file
  int workers = 8;
  size_t maxConnections = 10000;  // further connections are closed at once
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
