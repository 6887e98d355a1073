#include "sharing/http_base_thread.h"

#include <chrono>
#include <string_view>
#include <vector>

#include "sharing/curl_library.h"
#include "sharing/http_client.h"
#include "sharing/http_settings.h"
#include "sharing/share_settings.h"
#include "util/codepage.h"
#include "util/strtools.h"
#include "util/urls.h"

namespace brindle {
namespace {

// The URL with every byte that cannot stand in a URL (blanks, control bytes, bytes of 128
// and above) written as %XX, as the request line carries them. Query values are sent
// unencoded by the protocol, so such bytes reach this point.
std::string EscapeUrlBytes(std::string_view url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(url.size());
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 32 || byte >= 127) {
      escaped += '%';
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 15];
    } else {
      escaped += c;
    }
  }
  return escaped;
}

class TCurlRequest {
 public:
  TCurlRequest() : handle_(Curl().easy_init()) {}
  ~TCurlRequest() {
    if (handle_ != nullptr)
      Curl().easy_cleanup(handle_);
  }
  TCurlRequest(const TCurlRequest&) = delete;
  TCurlRequest& operator=(const TCurlRequest&) = delete;
  CURL* get() const { return handle_; }

 private:
  CURL* handle_;
};

class TCurlHeaders {
 public:
  // The lines of a header block (each ended by CR LF; the closing empty line ends it).
  explicit TCurlHeaders(std::string_view block) {
    while (!block.empty()) {
      size_t end = block.find("\r\n");
      if (end == std::string_view::npos)
        end = block.size();
      const std::string line(block.substr(0, end));
      if (line.empty())
        break;
      Add(line);
      block.remove_prefix(std::min(block.size(), end + 2));
    }
  }
  ~TCurlHeaders() { Curl().slist_free_all(list_); }
  TCurlHeaders(const TCurlHeaders&) = delete;
  TCurlHeaders& operator=(const TCurlHeaders&) = delete;

  void Add(const std::string& line) {
    if (curl_slist* grown = Curl().slist_append(list_, line.c_str()))
      list_ = grown;
  }
  curl_slist* get() const { return list_; }

 private:
  curl_slist* list_ = nullptr;
};

// The scheme part of `url` up to and including "://"; "http://" when it has none.
std::string SchemeOf(const std::string& url) {
  const size_t end = url.find("://");
  return end == std::string::npos ? std::string("http://") : LowerAscii(url.substr(0, end + 3));
}

// Errors that mean the server was never reached.
bool IsConnectFailure(CURLcode code) {
  return code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_COULDNT_RESOLVE_HOST ||
         code == CURLE_COULDNT_CONNECT || code == CURLE_OPERATION_TIMEDOUT;
}

// The server's certificate is not trusted (or the file of trusted ones cannot be read).
bool IsCertificateFailure(CURLcode code) {
  return code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE;
}

constexpr const char* kCertificateRefused = FixedText("The server's certificate was refused: %s");
constexpr const char* kReplyCutShort = FixedText("The reply was cut short after %d of %d bytes.");

// Errors of the TLS handshake: the server's certificate is not trusted, or no common ground.
bool IsTlsFailure(CURLcode code) {
  return code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CONNECT_ERROR ||
         code == CURLE_SSL_CACERT_BADFILE;
}

}  // namespace

// Collects the body of the reply, chunk by chunk, as curl delivers it.
struct THttpBaseThread::TBodyReader {
  TBodyReader(THttpBaseThread& owner, CURL* transfer, bool onlyFound, std::string notFound)
      : worker(owner),
        request(transfer),
        checkStatus(onlyFound),
        notFoundText(std::move(notFound)) {}

  THttpBaseThread& worker;
  CURL* request;
  bool checkStatus;          // a GET: only 200 and 302 are read
  std::string notFoundText;  // shown for a not-found page
  std::string body;
  bool statusChecked = false;
  bool refused = false;  // a refused status or a not-found page: the reply stays empty

  long Status() const {
    long status = 0;
    Curl().easy_getinfo(request, CURLINFO_RESPONSE_CODE, &status);
    return status;
  }

  // Checks the status of a GET once; false (reported) when it is neither 200 nor 302.
  bool StatusAccepted() {
    if (!checkStatus || statusChecked)
      return !refused;
    statusChecked = true;
    const std::string status = std::to_string(Status());
    if (status == "200" || status == "302")
      return true;
    refused = true;
    if (status == "404")
      worker.ReportError(FromUtf8("HTTP404错误: 文件没找到!"));
    else
      worker.ReportError(FromUtf8("http出错, 错误码: %s"), {status});
    return false;
  }

  // The reply once the transfer has ended with `result`. A body shorter than the server
  // announced is reported under `tag` and kept; so is the part that arrived before any other
  // error (a deadline passed), reported with curl's text.
  std::string Reply(CURLcode result, std::string_view tag) {
    if (refused)
      return {};
    if (result == CURLE_PARTIAL_FILE) {
      curl_off_t announced = -1;
      Curl().easy_getinfo(request, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
      if (announced >= 0) {
        worker.ReportError(tag, {std::to_string(body.size()), std::to_string(announced)});
      }
    } else if (result != CURLE_OK) {
      worker.ReportError(FromUtf8("连接错误 (错误码=%d): %s"),
                         {std::to_string(result), Curl().easy_strerror(result)});
    }
    return body;
  }

  static size_t Write(char* data, size_t size, size_t count, void* context) {
    auto& reader = *static_cast<TBodyReader*>(context);
    const std::string_view chunk(data, size * count);
    if (reader.refused || !reader.StatusAccepted())
      return 0;
    if (reader.body.empty() && IsNotFoundPage(chunk)) {
      reader.refused = true;
      reader.worker.ReportError(reader.notFoundText);
      return 0;
    }
    if (chunk.size() > kMaxReplyBytes - reader.body.size()) {
      reader.refused = true;
      reader.worker.ReportError(
          FixedText("The server's reply is larger than %d MB; it was not read."),
          {std::to_string(kMaxReplyBytes >> 20)});
      return 0;
    }
    reader.body.append(chunk);
    return reader.worker.AbortFlag || reader.worker.terminated_ ? 0 : chunk.size();
  }
};

THttpBaseThread::THttpBaseThread(TSyncCallQueue& calls, TFrontEnd& frontEnd)
    : calls_(calls), frontEnd_(frontEnd) {
  hSession_ = Curl().multi_init();
}

THttpBaseThread::~THttpBaseThread() {
  if (thread_.joinable()) {
    terminated_ = true;
    Curl().multi_wakeup(hSession_);
    // The worker may be waiting for one of its calls: keep running them until it ends.
    while (!finished_) {
      calls_.Drain();
      calls_.WaitForCall(std::chrono::milliseconds(1));
    }
    thread_.join();
  }
  if (hSession_ != nullptr)
    Curl().multi_cleanup(hSession_);
}

void THttpBaseThread::Start() {
  if (thread_.joinable())
    return;
  thread_ = std::thread([this] { Execute(); });
}

void THttpBaseThread::Abort() {
  AbortFlag = true;
  terminated_ = true;
  if (hSession_ != nullptr)
    Curl().multi_wakeup(hSession_);
}

void THttpBaseThread::Execute() {
  std::string result;
  try {
    result = Method == "GET" ? DoGet() : DoPost();
  } catch (...) {
    // Out of memory inside a transfer: the reply is what it is, empty.
    result.clear();
  }
  if (OnDone)
    calls_.Call([this, &result] { OnDone(result, true); });
  finished_ = true;
}

void THttpBaseThread::ReportError(std::string_view format,
                                  std::initializer_list<std::string_view> args) {
  if (Quiet || AbortFlag)
    return;
  calls_.Call([this, format, &args] { frontEnd_.ShowError(frontEnd_.TrFormat(format, args), {}); });
}

void THttpBaseThread::ReportUnreachable(std::string_view format,
                                        std::initializer_list<std::string_view> args,
                                        std::string_view scheme) {
  if (Quiet || AbortFlag)
    return;
  calls_.Call([this, format, &args, scheme] {
    std::string address(scheme);
    address += UrlHost(Url);
    std::string message = frontEnd_.TrFormat(format, args);
    message += '\n';
    message += frontEnd_.TrFormat("Server address tried: %s", {address});
    if (!UnreachableHint.empty()) {
      message += '\n';
      message += frontEnd_.Tr(UnreachableHint);
    }
    frontEnd_.ShowError(message, {});
  });
}

int THttpBaseThread::Transfer(CURL* request) {
  Curl().easy_setopt(request, CURLOPT_NOSIGNAL, 1L);
  Curl().easy_setopt(request, CURLOPT_NOPROGRESS, 0L);
  Curl().easy_setopt(request, CURLOPT_XFERINFODATA, this);
  Curl().easy_setopt(
      request, CURLOPT_XFERINFOFUNCTION,
      +[](void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
        const auto& worker = *static_cast<THttpBaseThread*>(self);
        return worker.AbortFlag || worker.terminated_ ? 1 : 0;
      });
  Curl().easy_setopt(request, CURLOPT_USERAGENT, std::string(AgentName).c_str());
  Curl().easy_setopt(request, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ConnectTimeout));
  const THttpPauses& deadlines = HttpPauses();
  Curl().easy_setopt(request, CURLOPT_TIMEOUT_MS, static_cast<long>(deadlines.replyDeadline));
  Curl().easy_setopt(request, CURLOPT_LOW_SPEED_LIMIT, 1L);
  Curl().easy_setopt(request, CURLOPT_LOW_SPEED_TIME, static_cast<long>(deadlines.stallSeconds));
  // A private CA, besides the system's store (which libcurl keeps as its CA folder).
  if (const std::string caFile = SharingServerCaFile(); !caFile.empty())
    Curl().easy_setopt(request, CURLOPT_CAINFO, caFile.c_str());
  // A loopback server is never reached through a proxy.
  if (IsLoopbackHost(UrlHost(Url)))
    Curl().easy_setopt(request, CURLOPT_PROXY, "");

  if (Curl().multi_add_handle(hSession_, request) != CURLM_OK)
    return CURLE_FAILED_INIT;
  CURLcode result = CURLE_ABORTED_BY_CALLBACK;
  int running = 1;
  while (!AbortFlag && !terminated_) {
    if (Curl().multi_perform(hSession_, &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    if (running == 0) {
      int left = 0;
      while (CURLMsg* message = Curl().multi_info_read(hSession_, &left)) {
        if (message->msg == CURLMSG_DONE)
          result = message->data.result;
      }
      break;
    }
    Curl().multi_poll(hSession_, nullptr, 0, 1000, nullptr);
  }
  Curl().multi_remove_handle(hSession_, request);
  return result;
}

std::string THttpBaseThread::DoGet() {
  const std::string host = UrlHost(Url);
  if (!IsLoopbackHost(host) && !IsOnline()) {
    ReportUnreachable(FromUtf8("GET错误: 你尚未连接上网!"), {}, SchemeOf(Url));
    return {};
  }
  TCurlRequest request;
  if (request.get() == nullptr)
    return {};
  const std::string url = EscapeUrlBytes(Url);
  TCurlHeaders headers(GetHeaderBlock());
  // Ask the server and every proxy on the way for a fresh reply.
  headers.Add("Cache-Control: no-cache");
  headers.Add("Pragma: no-cache");
  char errorText[CURL_ERROR_SIZE] = {};
  TBodyReader reader(*this, request.get(), true, FromUtf8(FixedText("HTTP404错误: 文件没找到!")));
  Curl().easy_setopt(request.get(), CURLOPT_URL, url.c_str());
  Curl().easy_setopt(request.get(), CURLOPT_HTTPHEADER, headers.get());
  Curl().easy_setopt(request.get(), CURLOPT_FOLLOWLOCATION, 1L);
  Curl().easy_setopt(request.get(), CURLOPT_MAXREDIRS, 10L);
  Curl().easy_setopt(request.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  Curl().easy_setopt(request.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  Curl().easy_setopt(request.get(), CURLOPT_ERRORBUFFER, errorText);
  Curl().easy_setopt(request.get(), CURLOPT_WRITEFUNCTION, &TBodyReader::Write);
  Curl().easy_setopt(request.get(), CURLOPT_WRITEDATA, &reader);

  const auto result = static_cast<CURLcode>(Transfer(request.get()));
  if (AbortFlag)
    return reader.Reply(CURLE_OK, {});
  if (reader.Status() == 0) {
    // The URL could not be opened: no reply at all.
    const std::string detail = errorText[0] != '\0' ? errorText : Curl().easy_strerror(result);
    if (IsCertificateFailure(result)) {
      ReportUnreachable(kCertificateRefused, {detail}, SchemeOf(Url));
    } else {
      ReportUnreachable(FromUtf8("连接错误 (错误码=%d): %s"), {std::to_string(result), detail},
                        SchemeOf(Url));
    }
    return {};
  }
  if (!reader.StatusAccepted())
    return {};
  return reader.Reply(result, kReplyCutShort);
}

std::string THttpBaseThread::DoPost() {
  const std::string host = UrlHost(Url);
  if (!IsLoopbackHost(host) && !IsOnline()) {
    ReportUnreachable(FromUtf8("POST错误: 你尚未连接上网!"), {}, SchemeOf(Url));
    return {};
  }
  TCurlRequest request;
  if (request.get() == nullptr)
    return {};
  // To the host (and port) that the URL names: over TLS for an https:// address, else over
  // plain HTTP whatever the scheme.
  const std::string scheme = SchemeOf(Url) == "https://" ? "https://" : "http://";
  const std::string url = EscapeUrlBytes(scheme + host + "/" + UrlPath(Url));
  TCurlHeaders headers(Headers);
  headers.Add("Expect:");  // send the body at once, without waiting for "100 Continue"
  TBodyReader reader(*this, request.get(), false, FromUtf8(FixedText("404错误: 文件没找到!")));
  char errorText[CURL_ERROR_SIZE] = {};
  Curl().easy_setopt(request.get(), CURLOPT_ERRORBUFFER, errorText);
  Curl().easy_setopt(request.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  if (Curl().easy_setopt(request.get(), CURLOPT_URL, url.c_str()) != CURLE_OK || host.empty()) {
    ReportError(FromUtf8("错误: 打开网页请求时出错!"));
    return {};
  }
  Curl().easy_setopt(request.get(), CURLOPT_HTTPHEADER, headers.get());
  Curl().easy_setopt(request.get(), CURLOPT_POST, 1L);
  Curl().easy_setopt(request.get(), CURLOPT_POSTFIELDS, PostData.data());
  Curl().easy_setopt(request.get(), CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(PostData.size()));
  Curl().easy_setopt(request.get(), CURLOPT_WRITEFUNCTION, &TBodyReader::Write);
  Curl().easy_setopt(request.get(), CURLOPT_WRITEDATA, &reader);

  const auto result = static_cast<CURLcode>(Transfer(request.get()));
  if (AbortFlag)
    return reader.Reply(CURLE_OK, {});
  if (reader.Status() == 0) {
    if (IsCertificateFailure(result)) {
      ReportUnreachable(kCertificateRefused,
                        {errorText[0] != '\0' ? errorText : Curl().easy_strerror(result)}, scheme);
    } else if (IsConnectFailure(result) || IsTlsFailure(result)) {
      ReportUnreachable(FromUtf8("错误: 连接服务器出错!"), {}, scheme);
    }
    return {};
  }
  return reader.Reply(result, kReplyCutShort);
}

}  // namespace brindle
