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
#include <unordered_map>

#include "server/client_address.h"
#include "server/strict_head.h"

namespace brindle::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using std::chrono::seconds;
using TClock = std::chrono::steady_clock;

// Bytes a refused request may still send after its reply, read and dropped so that the
// reply is not lost to a reset; and for how long.
constexpr size_t kDrainBytes = 1024 * 1024;
constexpr int kDrainSeconds = 2;
// Bytes read from the connection at a time.
constexpr size_t kReadBytes = 16 * 1024;
// Address entries kept before the unused ones are dropped.
constexpr size_t kMostAddresses = 10000;

// Mozilla's "intermediate" suites for TLS 1.2 (forward secret, AEAD only); TLS 1.3 keeps
// OpenSSL's own.
constexpr const char* kTls12Ciphers =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305:"
    "DHE-RSA-AES128-GCM-SHA256:DHE-RSA-AES256-GCM-SHA384:DHE-RSA-CHACHA20-POLY1305";
constexpr const char* kTlsGroups = "X25519:prime256v1:secp384r1";

// A parse error of the request head (not a closed or silent connection).
bool IsMalformed(const beast::error_code& ec) {
  return ec.category() == http::make_error_code(http::error::bad_method).category() &&
         ec != http::error::end_of_stream && ec != http::error::partial_message;
}

}  // namespace

struct THttpListener::TState {
  TState(const TListenOptions& options, THttpHandler answer)
      : handler(std::move(answer)),
        limits(options),
        workers(static_cast<size_t>(std::max(1, options.workers))) {}

  // What one client address uses; on the I/O thread only.
  struct TAddressUse {
    size_t connections = 0;
    size_t bodies = 0;
    double tokens = 0;  // requests it may still send now
    TClock::time_point refilled;
  };

  void Accept();
  template <class Stream>
  void StartSession(Stream stream, const std::string& peer);
  TAddressUse& Use(const std::string& key);
  // Whether the address may send one more request now (and counts it).
  bool TakeRequest(const std::string& key);

  THttpHandler handler;
  const TListenOptions limits;
  size_t connections = 0;  // on the I/O thread only
  size_t bodyBytes = 0;    // of the bodies let in; on the I/O thread only
  std::unordered_map<std::string, TAddressUse> addresses;  // by AddressKey
  // Stands before io, as does connections: sessions still held by pending handlers are destroyed
  // with io, and they use both to the end.
  std::optional<asio::ssl::context> tls;
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  asio::steady_timer acceptPause{io};
  // Last: joined first when the state ends, while the I/O context still takes their posts.
  asio::thread_pool workers;
};

THttpListener::TState::TAddressUse& THttpListener::TState::Use(const std::string& key) {
  if (addresses.size() >= kMostAddresses) {
    std::erase_if(addresses, [](const auto& entry) {
      return entry.second.connections == 0 && entry.second.bodies == 0;
    });
  }
  const auto [found, added] = addresses.try_emplace(key);
  if (added) {
    found->second.tokens = 2.0 * static_cast<double>(limits.requestsPerSecond);
    found->second.refilled = TClock::now();
  }
  return found->second;
}

bool THttpListener::TState::TakeRequest(const std::string& key) {
  if (limits.requestsPerSecond == 0)
    return true;
  TAddressUse& use = Use(key);
  const auto now = TClock::now();
  const double rate = static_cast<double>(limits.requestsPerSecond);
  const std::chrono::duration<double> passed = now - use.refilled;
  use.tokens = std::min(2.0 * rate, use.tokens + passed.count() * rate);
  use.refilled = now;
  if (use.tokens < 1.0)
    return false;
  use.tokens -= 1.0;
  return true;
}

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
        peerKey_(AddressKey(peer_)),
        wait_(state.io),
        buffer_(kMaxHeadBytes * 4) {
    ++state_.connections;
    auto& use = state_.Use(peerKey_);
    counted_ = use.connections < state_.limits.maxConnectionsPerAddress;
    if (counted_)
      ++use.connections;
  }
  ~TSession() {
    --state_.connections;
    ReleaseBody();
    if (counted_)
      --state_.Use(peerKey_).connections;
  }

  void Start() {
    if constexpr (kTls) {
      Lowest().expires_after(seconds(kHeadSeconds));
      stream_.async_handshake(asio::ssl::stream_base::server,
                              [self = this->shared_from_this()](beast::error_code ec) {
                                if (!ec)
                                  self->Begin();
                              });
    } else {
      Begin();
    }
  }

 private:
  beast::tcp_stream& Lowest() { return beast::get_lowest_layer(stream_); }

  void Begin() {
    if (!counted_)
      return Refuse(200, kTooManyConnectionsReply);
    ReadHead();
  }

  void ReadHead() {
    bodyLetIn_ = false;
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(kMaxHeadBytes));
    // Checked against an announced length as soon as the head is read, and against the
    // chunks of a body without one as they come.
    parser_->body_limit(kMaxRequestBytes);
    start_ = TClock::now();
    Lowest().expires_at(start_ + seconds(kHeadSeconds));
    ReadRawHead();
  }

  // Reads until the buffer holds a whole head, which is checked before it is parsed.
  void ReadRawHead() {
    const auto bytes = buffer_.data();
    const std::string_view read(static_cast<const char*>(bytes.data()), bytes.size());
    const THeadCheck check = CheckHead(read, kMaxHeadBytes);
    if (check == THeadCheck::Malformed)
      return Refuse(400, "Bad request.");
    if (check == THeadCheck::TooLarge)
      return Refuse(431, "Request header fields too large.");
    if (check == THeadCheck::Whole) {
      return http::async_read_header(
          stream_, buffer_, *parser_,
          [self = this->shared_from_this()](beast::error_code ec, size_t) { self->OnHead(ec); });
    }
    const size_t room = std::min(kReadBytes, buffer_.max_size() - buffer_.size());
    stream_.async_read_some(buffer_.prepare(room),
                            [self = this->shared_from_this()](beast::error_code ec, size_t n) {
                              self->buffer_.commit(n);
                              if (!ec)
                                self->ReadRawHead();
                            });
  }

  void OnHead(beast::error_code ec) {
    if (ec == http::error::body_limit)
      return Refuse(200, kTooLargeReply);
    if (ec == http::error::header_limit)
      return Refuse(431, "Request header fields too large.");
    if (IsMalformed(ec))
      return Refuse(400, "Bad request.");
    if (ec)
      return;  // closed or timed out: the connection ends
    const auto& message = parser_->get();
    const auto coding = message[http::field::transfer_encoding];
    if (!coding.empty()) {
      if (message.count(http::field::content_length) != 0)
        return Refuse(400, "Bad request.");
      if (!IsChunkedOnly(std::string_view(coding.data(), coding.size())))
        return Refuse(501, "Transfer coding not implemented.");
    }
    const auto realIp = message["X-Real-IP"];
    address_ = ClientAddress(peer_, std::string_view(realIp.data(), realIp.size()));
    if (!state_.TakeRequest(AddressKey(address_)))
      return Refuse(200, kSlowDownReply);
    if (parser_->is_done())
      return Dispatch(false);
    if (message.method() != http::verb::post)
      return Refuse(405, "Method not allowed.");
    Lowest().expires_at(start_ + seconds(kRequestSeconds));
    ReadBody();
  }

  void ReadBody() {
    http::async_read_some(
        stream_, buffer_, *parser_,
        [self = this->shared_from_this()](beast::error_code ec, size_t) { self->OnBody(ec); });
  }

  void OnBody(beast::error_code ec) {
    if (ec == http::error::body_limit)
      return Refuse(200, kTooLargeReply);
    if (ec)
      return;
    const std::string& body = parser_->get().body();
    if (!bodyLetIn_) {
      // A small body that is whole already is handled as it is.
      if (parser_->is_done())
        return Dispatch(false);
      const bool ready = body.size() >= state_.limits.preLoginBytes ||
                         (state_.limits.ready && state_.limits.ready(body));
      return ready ? DispatchPartial(false) : ReadBody();
    }
    if (!HoldBody(body.size()))
      return Refuse(200, kBusyReply);
    if (parser_->is_done())
      return Dispatch(true);
    ReadBody();
  }

  // Counts `size` bytes of a body let in against the memory bound; false past it.
  bool HoldBody(size_t size) {
    if (size <= heldBytes_)
      return true;
    if (state_.bodyBytes + (size - heldBytes_) > state_.limits.bodyMemory)
      return false;
    state_.bodyBytes += size - heldBytes_;
    heldBytes_ = size;
    return true;
  }

  void ReleaseBody() {
    state_.bodyBytes -= heldBytes_;
    heldBytes_ = 0;
    if (bodyCounted_) {
      --state_.Use(bodyKey_).bodies;
      bodyCounted_ = false;
    }
  }

  // Lets the rest of the body in: within the memory bound and the address's bodies.
  void LetBodyIn() {
    bodyLetIn_ = true;
    bodyKey_ = AddressKey(address_);
    auto& use = state_.Use(bodyKey_);
    if (use.bodies >= state_.limits.bodiesPerAddress)
      return Refuse(200, kBusyReply);
    ++use.bodies;
    bodyCounted_ = true;
    const auto announced = parser_->content_length();
    if (!HoldBody(std::max<size_t>(announced.value_or(0), parser_->get().body().size())))
      return Refuse(200, kBusyReply);
    if (parser_->is_done())
      return Dispatch(true);
    ReadBody();
  }

  THttpRequest RequestOf(bool partial) {
    auto& message = parser_->get();
    const auto target = message.target();
    return THttpRequest{message.method() == http::verb::post,
                        std::string(target.data(), target.size()),
                        partial ? message.body() : std::move(message.body()),
                        address_,
                        false,
                        partial};
  }

  // Hands the start of the body to the handler, which answers or lets the body in.
  void DispatchPartial(bool admitted) {
    Lowest().expires_never();
    if (!admitted)
      request_ = RequestOf(true);
    request_.admitted = admitted;
    RunHandler();
  }

  void Dispatch(bool admitted) {
    Lowest().expires_never();
    if (!admitted || request_.partial) {
      auto& message = parser_->get();
      if (message.method() != http::verb::get && message.method() != http::verb::post)
        return Refuse(405, "Method not allowed.");
      request_ = RequestOf(false);
      keepAlive_ = message.keep_alive();
      parser_.reset();
    }
    request_.admitted = admitted;
    RunHandler();
  }

  void RunHandler() {
    asio::post(state_.workers, [self = this->shared_from_this()] {
      THttpReply reply = self->state_.handler(self->request_);
      asio::post(self->state_.io,
                 [self, reply = std::move(reply)]() mutable { self->OnReply(std::move(reply)); });
    });
  }

  void OnReply(THttpReply reply) {
    const bool partial = request_.partial;
    if (reply.retryAt) {
      wait_.expires_at(*reply.retryAt);
      wait_.async_wait([self = this->shared_from_this(), partial](beast::error_code ec) {
        if (ec)
          return;
        partial ? self->DispatchPartial(true) : self->Dispatch(true);
      });
      return;
    }
    if (partial && reply.proceed) {
      Lowest().expires_at(start_ + seconds(kRequestSeconds));
      return LetBodyIn();
    }
    // The body is counted until its request is answered.
    request_ = {};
    ReleaseBody();
    // A partial request answered: the rest of its body is not read.
    if (partial)
      return Refuse(reply.status, std::move(reply.body));
    Write(reply.status, std::move(reply.body), keepAlive_);
  }

  // Answers without reading the rest of the request, and closes.
  void Refuse(int status, std::string body) {
    parser_.reset();
    ReleaseBody();
    Write(status, std::move(body), false);
  }

  void Write(int status, std::string body, bool keepAlive) {
    response_ = {};
    response_.result(static_cast<unsigned>(status));
    // 11 stands for HTTP/1.1. keep_alive chooses the Connection header by the version, so that is
    // set first; prepare_payload derives Content-Length from the body, so it comes last.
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
    // One deadline for the whole goodbye: Drain does not renew it, so a client that keeps sending
    // cannot stretch it.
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
                               // With full reads of 4096 bytes the limit of 1048576 is reached
                               // after 256 of them; an error, the client's end of stream or the
                               // deadline stops it earlier.
                               if (!ec && self->drained_ < kDrainBytes)
                                 self->Drain();
                             });
  }

  TState& state_;
  Stream stream_;
  const std::string peer_;
  const std::string peerKey_;
  bool counted_ = false;  // within its address's connections
  std::string address_;   // the client's, once the head is read
  asio::steady_timer wait_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  http::response<http::string_body> response_;
  THttpRequest request_;
  bool keepAlive_ = false;
  bool bodyLetIn_ = false;
  bool bodyCounted_ = false;  // among its address's bodies
  std::string bodyKey_;
  size_t heldBytes_ = 0;  // counted against the memory bound
  TClock::time_point start_;
  std::array<char, 4096> drain_{};
  size_t drained_ = 0;
};

}  // namespace

template <class Stream>
void THttpListener::TState::StartSession(Stream stream, const std::string& peer) {
  // shared_from_this needs an owning shared_ptr, hence make_shared. Once Start returns, only the
  // pending operation keeps the session alive.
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
    if (connections < limits.maxConnections) {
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
                    asio::ssl::context::no_tlsv1_1 | asio::ssl::context::no_compression |
                    asio::ssl::context::single_dh_use);
    SSL_CTX* context = tls.native_handle();
    if (SSL_CTX_set_cipher_list(context, kTls12Ciphers) != 1 ||
        SSL_CTX_set1_groups_list(context, kTlsGroups) != 1) {
      throw std::runtime_error("cannot set the TLS suites");
    }
    // The DHE suites use the well-known groups OpenSSL picks by the key's strength.
    SSL_CTX_set_dh_auto(context, 1);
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
  // Asks the socket and not the options: with port 0 the system picks the port.
  return state_->acceptor.local_endpoint().port();
}

void THttpListener::Run() {
  // Accept comes first, since run returns at once when nothing is pending.
  state_->Accept();
  state_->io.run();
}

void THttpListener::Stop() {
  // Posted so that the acceptor is closed on the I/O thread even when Stop is called from another
  // one. Stopping io makes Run return without finishing open sessions; they are destroyed with io.
  asio::post(state_->io, [state = state_.get()] {
    beast::error_code ignored;
    state->acceptor.close(ignored);
    state->io.stop();
  });
}

}  // namespace brindle::server
