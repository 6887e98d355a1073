// A tiny HTTP server on 127.0.0.1 for tests of faults that a real server does not make:
// every request gets the raw bytes a responder returns (status line, headers, body, or
// garbage), after which the connection is closed. Connections are served one at a time.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brindle::test {

class TCannedServer {
 public:
  // The responder gets the whole request (head and body) and returns what is sent back.
  // Returning kHang keeps the connection open, sending nothing, until the server stops; a
  // response that ends in kHang is sent without it, and then the connection stays open so.
  using TResponder = std::function<std::string(const std::string& request)>;
  static constexpr const char* kHang = "\x01hang";

  explicit TCannedServer(TResponder responder);
  ~TCannedServer();
  TCannedServer(const TCannedServer&) = delete;
  TCannedServer& operator=(const TCannedServer&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:PORT" + path.
  std::string Url(const std::string& path = "/") const;
  // Every request received so far, in order.
  std::vector<std::string> Requests();

 private:
  void Serve();
  void Answer(int connection);
  bool Stopping() const;

  TResponder responder_;
  int listener_ = -1;
  int stopPipe_[2] = {-1, -1};
  int port_ = 0;
  std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// A complete HTTP/1.0 response with a Content-Length.
std::string HttpResponse(int status, const std::string& body, const std::string& extraHeaders = {});

}  // namespace brindle::test
