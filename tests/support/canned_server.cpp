/*
 * Plays an HTTP server on a free loopback port, answering with whatever the test's responder
 * returns for a request. One thread takes connections one after another, reads a request, records
 * it under the mutex and sends the reply. Each wait for input also watches a stop pipe, through
 * which the destructor ends the thread. The responder runs on that thread, so what it shares with
 * the test needs its own locking.
 */
#include "support/canned_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <stdexcept>

namespace brindle::test {
namespace {

// Waits until `fd` is readable or the stop pipe is; false when stopping.
bool WaitReadable(int fd, int stopFd) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
  // Tries again when poll fails, as it does when a signal interrupts it.
  while (poll(fds, 2, -1) < 0) {
  }
  return (fds[1].revents & POLLIN) == 0;
}

// The head and, by its Content-Length, the body of one request.
std::string ReadRequest(int connection, int stopFd) {
  std::string request;
  char buffer[4096];
  // npos means the length is not known yet, so reading goes on until the head is complete.
  size_t wanted = std::string::npos;
  while (request.size() < wanted) {
    if (!WaitReadable(connection, stopFd))
      break;
    const ssize_t got = read(connection, buffer, sizeof buffer);
    if (got <= 0)
      break;
    request.append(buffer, static_cast<size_t>(got));
    const size_t headEnd = request.find("\r\n\r\n");
    if (wanted == std::string::npos && headEnd != std::string::npos) {
      size_t length = 0;
      std::string head = request.substr(0, headEnd);
      for (char& c : head)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (const size_t at = head.find("content-length:"); at != std::string::npos) {
        // 15 is the length of "content-length:"; stoul skips the blank after it.
        length = std::stoul(head.substr(at + 15));
      }
      // With the head ending at 60 and a length of 10, reading stops at 60 + 4 + 10 = 74 bytes.
      wanted = headEnd + 4 + length;
    }
  }
  return request;
}

}  // namespace

TCannedServer::TCannedServer(TResponder responder) : responder_(std::move(responder)) {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port stays 0, so the system picks a free one and getsockname reports it.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(listener_, 16) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
      pipe(stopPipe_) != 0) {
    throw std::runtime_error("the canned server cannot listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  // Started last, since Serve uses the listener and the pipe.
  thread_ = std::thread([this] { Serve(); });
}

TCannedServer::~TCannedServer() {
  const char stop = 's';
  // The byte is never read, so the pipe stays readable and ends every later wait too.
  [[maybe_unused]] const ssize_t written = write(stopPipe_[1], &stop, 1);
  thread_.join();
  close(listener_);
  close(stopPipe_[0]);
  close(stopPipe_[1]);
}

std::string TCannedServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> TCannedServer::Requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

void TCannedServer::Serve() {
  while (WaitReadable(listener_, stopPipe_[0])) {
    const int connection = accept(listener_, nullptr, nullptr);
    if (connection < 0)
      continue;
    Answer(connection);
    close(connection);
  }
}

void TCannedServer::Answer(int connection) {
  const std::string request = ReadRequest(connection, stopPipe_[0]);
  {
    // Recorded before the reply goes out: a client that has its answer finds its request in
    // Requests().
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  std::string response = responder_(request);
  // The marker at the end is cut off; what precedes it is sent, then the connection stays open
  // until the server is destroyed.
  const bool hang = response.ends_with(kHang);
  if (hang)
    response.resize(response.size() - std::string_view(kHang).size());
  size_t sent = 0;
  while (sent < response.size()) {
    // MSG_NOSIGNAL keeps a client that has hung up from killing the test with SIGPIPE.
    const ssize_t put =
        send(connection, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
    if (put <= 0)
      break;
    sent += static_cast<size_t>(put);
  }
  if (hang)
    WaitReadable(stopPipe_[0], stopPipe_[0]);
}

// Each header in `extraHeaders` must end with its own "\r\n".
std::string HttpResponse(int status, const std::string& body, const std::string& extraHeaders) {
  return "HTTP/1.0 " + std::to_string(status) +
         " Canned\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extraHeaders +
         "\r\n" + body;
}

}  // namespace brindle::test
