// THttpBaseThread: one HTTP request on a thread of its own, the worker of a THttpSession.
//
// Created idle ("suspended"): the owner sets the fields, then calls Start once. The worker
// reaches the owner's thread only through `calls` (its error messages and OnDone), waiting
// until each call has run there. The destructor asks the thread to terminate and waits for
// its end, running the worker's pending calls meanwhile.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "sharing/sync_call_queue.h"
#include "util/frontend.h"

namespace brindle {

class THttpBaseThread {
 public:
  // Run on the owner's thread with the reply and the done flag when the request has ended.
  using TDoneCall = std::function<void(const std::string& text, bool done)>;

  // `calls` and `frontEnd` must outlive the worker; `frontEnd` is only used inside calls.
  THttpBaseThread(TSyncCallQueue& calls, TFrontEnd& frontEnd);
  ~THttpBaseThread();
  THttpBaseThread(const THttpBaseThread&) = delete;
  THttpBaseThread& operator=(const THttpBaseThread&) = delete;

  // Configuration, set before Start and not touched afterwards.
  std::string Method = "GET";  // any other value is a POST
  std::string Url;
  std::string Headers;          // the complete header block of a POST
  std::string PostData;         // the body of a POST
  int ConnectTimeout = 5000;    // milliseconds
  bool Quiet = true;            // no error messages
  std::string UnreachableHint;  // ends a message about a server that cannot be reached
  TDoneCall OnDone;

  void Start();

  // Owner side, any time: ends the request promptly. A transfer under way stops at once,
  // the worker shows no more messages and delivers what it has read.
  void Abort();

  // True once the thread body has ended.
  bool Finished() const { return finished_; }

 private:
  void Execute();
  std::string DoGet();
  std::string DoPost();
  struct TBodyReader;
  // Runs the configured transfer of `request` to its end; the curl result code.
  int Transfer(void* request);  // a CURL easy handle
  // Shows the translated `format` filled with `args` on the owner's thread (TrFormat).
  void ReportError(std::string_view format, std::initializer_list<std::string_view> args = {});
  // Reports, like ReportError, that the server cannot be reached, followed by the address
  // tried (`scheme` + the URL's host) and the hint.
  void ReportUnreachable(std::string_view format, std::initializer_list<std::string_view> args,
                         std::string_view scheme);

  TSyncCallQueue& calls_;
  TFrontEnd& frontEnd_;
  // The transfer runs inside this handle from construction to destruction, so that Abort
  // can wake it from the owner's thread at any time.
  void* hSession_ = nullptr;  // a CURLM multi handle
  std::atomic<bool> AbortFlag{false};
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

}  // namespace brindle
