// Plain sockets to a local server, for tests that must control every byte and moment of a
// request: half-sent requests, silent connections, bodies that never end, many threads.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace brindle::test {

// A connected socket to 127.0.0.1:`port`, from the loopback address `from` (any of
// 127.0.0.0/8) when given; closed when destroyed.
class TRawConnection {
 public:
  explicit TRawConnection(int port, const char* from = nullptr)
      : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (from != nullptr) {
      sockaddr_in source{};
      source.sin_family = AF_INET;
      inet_pton(AF_INET, from, &source.sin_addr);
      if (bind(fd_, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0)
        throw std::runtime_error(std::string("cannot bind to ") + from);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("cannot connect to port " + std::to_string(port));
  }
  ~TRawConnection() {
    if (fd_ >= 0)
      close(fd_);
  }
  TRawConnection(TRawConnection&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  TRawConnection(const TRawConnection&) = delete;
  TRawConnection& operator=(const TRawConnection&) = delete;

  // False when the server no longer takes bytes (it closed the connection).
  bool Send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0)
        return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }

  // Everything the server sends until it closes the connection, or until `seconds` pass
  // without a byte.
  std::string ReadToEnd(int seconds = 30) {
    std::string reply;
    char chunk[65536];
    pollfd ready{fd_, POLLIN, 0};
    while (poll(&ready, 1, seconds * 1000) > 0) {
      const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0)
        break;
      reply.append(chunk, static_cast<size_t>(n));
    }
    return reply;
  }

  // Whether the server has sent something (or closed) that has not been read yet.
  bool ReadableNow() {
    pollfd ready{fd_, POLLIN, 0};
    return poll(&ready, 1, 0) > 0;
  }

  // Whether the server has closed the connection (nothing to read, end of stream seen).
  bool ClosedByServer() {
    pollfd ready{fd_, POLLIN, 0};
    char byte = 0;
    return poll(&ready, 1, 0) > 0 && recv(fd_, &byte, 1, MSG_DONTWAIT | MSG_PEEK) <= 0;
  }

 private:
  int fd_;
};

// The body of a whole HTTP reply (after the blank line); "" when there is none.
inline std::string ReplyBody(const std::string& reply) {
  const size_t end = reply.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : reply.substr(end + 4);
}

// One request on a connection of its own ("Connection: close"); the reply's body.
inline std::string Exchange(int port, const std::string& method, const std::string& target,
                            const std::string& body = {}, const char* from = nullptr) {
  TRawConnection connection(port, from);
  std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  if (method == "POST") {
    request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n";
  }
  connection.Send(request + "Connection: close\r\n\r\n" + body);
  return ReplyBody(connection.ReadToEnd());
}

}  // namespace brindle::test
