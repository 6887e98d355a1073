#include "server/http_listener.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <type_traits>

namespace brindle::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using std::chrono::seconds;

// Bytes a refused request may still send after its reply, read and dropped so that the
// reply is not lost to a reset; and for how long.
constexpr size_t kDrainBytes = 1024 * 1024;
constexpr int kDrainSeconds = 2;

// The client's address: a proxy on this machine (the peer is loopback) may name the address
// it serves in X-Real-IP.
std::string ClientAddress(const std::string& peer, std::string_view realIp) {
  beast::error_code ec;
  const auto peerAddress = asio::ip::make_address(peer, ec);
  if (ec || !peerAddress.is_loopback() || realIp.empty())
    return peer;
  const auto named = asio::ip::make_address(std::string(realIp), ec);
  return ec ? peer : named.to_string();
}

}  // namespace

struct THttpListener::TState {
  TState(const TListenOptions& options, THttpHandler answer)
      : handler(std::move(answer)),
        maxConnections(options.maxConnections),
        workers(static_cast<size_t>(std::max(1, options.workers))) {}

  void Accept();
  template <class Stream>
  void StartSession(Stream stream, const std::string& peer);

  THttpHandler handler;
  const size_t maxConnections;
  size_t connections = 0;  // on the I/O thread only
  std::optional<asio::ssl::context> tls;
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  asio::steady_timer acceptPause{io};
  // Last: joined first when the state ends, while the I/O context still takes their posts.
  asio::thread_pool workers;
};

namespace {

// One connection: reads requests one after the other, each within its deadline, hands them
// to the workers and writes their replies. Lives as long as an operation of it is pending.
template <class Stream>
class TSession : public std::enable_shared_from_this<TSession<Stream>> {
 public:
  using TState = THttpListener::TState;
  static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

  TSession(TState& state, Stream stream, std::string peer)
      : state_(state),
        stream_(std::move(stream)),
        peer_(std::move(peer)),
        wait_(state.io),
        buffer_(kMaxHeadBytes * 4) {
    ++state_.connections;
  }
  ~TSession() { --state_.connections; }

  void Start() {
    if constexpr (kTls) {
      Lowest().expires_after(seconds(kHeadSeconds));
      stream_.async_handshake(asio::ssl::stream_base::server,
                              [self = this->shared_from_this()](beast::error_code ec) {
                                if (!ec)
                                  self->ReadHead();
                              });
    } else {
      ReadHead();
    }
  }

 private:
  beast::tcp_stream& Lowest() { return beast::get_lowest_layer(stream_); }

  void ReadHead() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(kMaxHeadBytes));
    // Checked against an announced length as soon as the head is read, and against the
    // chunks of a body without one as they come.
    parser_->body_limit(kMaxRequestBytes);
    start_ = std::chrono::steady_clock::now();
    Lowest().expires_at(start_ + seconds(kHeadSeconds));
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = this->shared_from_this()](beast::error_code ec, size_t) { self->OnHead(ec); });
  }

  void OnHead(beast::error_code ec) {
    if (ec == http::error::body_limit)
      return Refuse(200, kTooLargeReply);
    if (ec)
      return;  // closed, timed out or not HTTP: the connection ends
    if (parser_->is_done())
      return Dispatch(false);
    Lowest().expires_at(start_ + seconds(kRequestSeconds));
    http::async_read(stream_, buffer_, *parser_,
                     [self = this->shared_from_this()](beast::error_code bodyError, size_t) {
                       if (bodyError == http::error::body_limit)
                         return self->Refuse(200, kTooLargeReply);
                       if (!bodyError)
                         self->Dispatch(false);
                     });
  }

  void Dispatch(bool admitted) {
    Lowest().expires_never();
    if (!admitted) {
      auto& message = parser_->get();
      if (message.method() != http::verb::get && message.method() != http::verb::post)
        return Refuse(405, "Method not allowed.");
      const auto target = message.target();
      const auto realIp = message["X-Real-IP"];
      request_ =
          THttpRequest{message.method() == http::verb::post,
                       std::string(target.data(), target.size()), std::move(message.body()),
                       ClientAddress(peer_, std::string_view(realIp.data(), realIp.size())), false};
      keepAlive_ = message.keep_alive();
      parser_.reset();
    }
    request_.admitted = admitted;
    asio::post(state_.workers, [self = this->shared_from_this()] {
      THttpReply reply = self->state_.handler(self->request_);
      asio::post(self->state_.io,
                 [self, reply = std::move(reply)]() mutable { self->OnReply(std::move(reply)); });
    });
  }

  void OnReply(THttpReply reply) {
    if (reply.retryAt) {
      wait_.expires_at(*reply.retryAt);
      wait_.async_wait([self = this->shared_from_this()](beast::error_code ec) {
        if (!ec)
          self->Dispatch(true);
      });
      return;
    }
    request_ = {};
    Write(reply.status, std::move(reply.body), keepAlive_);
  }

  // Answers without reading the rest of the request, and closes.
  void Refuse(int status, std::string body) {
    parser_.reset();
    Write(status, std::move(body), false);
  }

  void Write(int status, std::string body, bool keepAlive) {
    response_ = {};
    response_.result(static_cast<unsigned>(status));
    response_.version(11);
    response_.set(http::field::content_type, "text/plain");
    response_.body() = std::move(body);
    response_.keep_alive(keepAlive);
    response_.prepare_payload();
    Lowest().expires_after(seconds(kWriteSeconds));
    http::async_write(stream_, response_,
                      [self = this->shared_from_this(), keepAlive](beast::error_code ec, size_t) {
                        self->response_ = {};
                        if (ec)
                          return;
                        if (keepAlive)
                          self->ReadHead();
                        else
                          self->Close();
                      });
  }

  // Ends the connection so that the reply just written reaches the client: TLS says
  // goodbye; plain TCP stops sending and drops what the client still sends for a moment.
  void Close() {
    Lowest().expires_after(seconds(kDrainSeconds));
    if constexpr (kTls) {
      stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) {});
    } else {
      beast::error_code ignored;
      Lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
      Drain();
    }
  }

  void Drain() {
    Lowest().async_read_some(asio::buffer(drain_),
                             [self = this->shared_from_this()](beast::error_code ec, size_t n) {
                               self->drained_ += n;
                               if (!ec && self->drained_ < kDrainBytes)
                                 self->Drain();
                             });
  }

  TState& state_;
  Stream stream_;
  const std::string peer_;
  asio::steady_timer wait_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  http::response<http::string_body> response_;
  THttpRequest request_;
  bool keepAlive_ = false;
  std::chrono::steady_clock::time_point start_;
  std::array<char, 4096> drain_{};
  size_t drained_ = 0;
};

}  // namespace

template <class Stream>
void THttpListener::TState::StartSession(Stream stream, const std::string& peer) {
  std::make_shared<TSession<Stream>>(*this, std::move(stream), peer)->Start();
}

void THttpListener::TState::Accept() {
  acceptor.async_accept(io, [this](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted)
      return;
    if (ec) {
      // Out of descriptors, most likely: try again a little later instead of spinning.
      acceptPause.expires_after(std::chrono::milliseconds(100));
      acceptPause.async_wait([this](beast::error_code waited) {
        if (!waited)
          Accept();
      });
      return;
    }
    if (connections < maxConnections) {
      beast::error_code ignored;
      socket.set_option(tcp::no_delay(true), ignored);
      const auto endpoint = socket.remote_endpoint(ignored);
      const std::string peer = ignored ? std::string() : endpoint.address().to_string();
      if (tls) {
        StartSession(beast::ssl_stream<beast::tcp_stream>(std::move(socket), *tls), peer);
      } else {
        StartSession(beast::tcp_stream(std::move(socket)), peer);
      }
    }
    Accept();
  });
}

THttpListener::THttpListener(const TListenOptions& options, THttpHandler handler)
    : state_(std::make_unique<TState>(options, std::move(handler))) {
  if (!options.tlsCertificate.empty() || !options.tlsKey.empty()) {
    auto& tls = state_->tls.emplace(asio::ssl::context::tls_server);
    tls.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                    asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                    asio::ssl::context::no_tlsv1_1);
    beast::error_code ec;
    tls.use_certificate_chain_file(options.tlsCertificate, ec);
    if (ec) {
      throw std::runtime_error("cannot use the TLS certificate " + options.tlsCertificate + ": " +
                               ec.message());
    }
    tls.use_private_key_file(options.tlsKey, asio::ssl::context::pem, ec);
    if (ec)
      throw std::runtime_error("cannot use the TLS key " + options.tlsKey + ": " + ec.message());
  }
  beast::error_code ec;
  const auto address = asio::ip::make_address(options.host, ec);
  if (ec)
    throw std::runtime_error("not an IP address: " + options.host);
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(options.port));
  auto& acceptor = state_->acceptor;
  acceptor.open(endpoint.protocol(), ec);
  if (!ec)
    acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec)
    acceptor.bind(endpoint, ec);
  if (!ec)
    acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    throw std::runtime_error("cannot listen on " + options.host + ":" +
                             std::to_string(options.port) + ": " + ec.message());
  }
}

THttpListener::~THttpListener() = default;

int THttpListener::Port() const {
  return state_->acceptor.local_endpoint().port();
}

void THttpListener::Run() {
  state_->Accept();
  state_->io.run();
}

void THttpListener::Stop() {
  asio::post(state_->io, [state = state_.get()] {
    beast::error_code ignored;
    state->acceptor.close(ignored);
    state->io.stop();
  });
}

}  // namespace brindle::server
