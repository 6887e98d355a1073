// THttpSession: one HTTP request at a time, waited for on the calling (UI) thread.
//
// Get and Post start a worker (THttpBaseThread) and wait in a loop that processes the front
// end's pending events and runs the worker's synchronous calls, so the windows stay alive
// during a request. They return when the request has ended, its deadline (HttpPauses) or the
// POST limit has passed, Stopping says so, or the program is ending (TFrontEnd::EndRequested);
// the reply is then in Text. All members are used on the calling thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "sharing/http_base_thread.h"
#include "sharing/sync_call_queue.h"
#include "util/frontend.h"

namespace brindle {

class THttpSession {
 public:
  explicit THttpSession(TFrontEnd& frontEnd);
  // Aborts and frees a worker that is still attached.
  ~THttpSession();
  THttpSession(const THttpSession&) = delete;
  THttpSession& operator=(const THttpSession&) = delete;

  std::string Text;           // the reply of the last request
  bool Done = false;          // the worker has delivered its reply
  bool Quiet = true;          // no error messages from the worker
  int ConnectTimeout = 5000;  // milliseconds
  // Asked while the request runs (Stop, Ctrl+C): true ends it at once. May be empty.
  std::function<bool()> Stopping;
  // Added to a message about a server that cannot be reached, after the address tried.
  std::string UnreachableHint;

  // Runs one GET. Does nothing while a request is under way. A URL longer than 2048 bytes
  // is refused with a message (shown even when Quiet).
  void Get(const std::string& url);
  // Runs one POST of `body`; `limit` in seconds bounds the wait (0: none); empty `headers`
  // send the default form header block. Does nothing while a request is under way.
  void Post(const std::string& url, const std::string& body, int limit,
            const std::string& headers = {});
  // Stops the running worker; the wait then ends.
  void Abort();
  // The worker's completion, run on the calling thread.
  void WorkerDone(const std::string& text, bool done);

 private:
  // Creates a worker for `method` and waits `pause`; then the worker is set up.
  void CreateWorker(const char* method, const std::string& url, int pause);
  // Starts the worker, waits for its reply (`limit` seconds at most, 0: no limit), frees it.
  void RunWorker(int limit);

  TFrontEnd& frontEnd_;
  TSyncCallQueue calls_;  // declared before Worker: it must outlive it
  std::unique_ptr<THttpBaseThread> Worker;
};

}  // namespace brindle
