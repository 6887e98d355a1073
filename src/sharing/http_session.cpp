/*
 * Runs one HTTP request at a time on a worker and makes the caller wait while the front end's
 * events are still processed. Get and Post prepare the worker through CreateWorker, then RunWorker
 * starts it, loops until WorkerDone sets Done or a stop condition holds, and frees it. A request
 * that ends without a reply goes through Abort first. A non-null Worker marks a request under way,
 * so a Get or Post made from an event inside the loop returns at once.
 */
#include "sharing/http_session.h"

#include <chrono>

#include "sharing/http_client.h"
#include "sharing/http_settings.h"
#include "sharing/share_settings.h"
#include "util/codepage.h"
#include "util/timing.h"

namespace brindle {

THttpPauses& HttpPauses() {
  static THttpPauses pauses;
  return pauses;
}

THttpSession::THttpSession(TFrontEnd& frontEnd) : frontEnd_(frontEnd) {}

THttpSession::~THttpSession() {
  if (!Worker)
    return;
  try {
    Abort();
  } catch (...) {
    try {
      frontEnd_.ShowError(
          frontEnd_.TrFormat(FromUtf8("轻微错误代码: 1016 (请把此代码返馈给作者 %s 谢谢!"),
                             {SupportAddress()}),
          frontEnd_.Tr(FromUtf8("程序小错误")));
    } catch (...) {
      // Nothing more can be told from a destructor.
    }
  }
  Worker.reset();
}

void THttpSession::Get(const std::string& url) {
  if (Worker)
    return;
  // Reset before the length check, so a refused URL leaves an empty Text and not the previous
  // reply.
  Done = false;
  Text.clear();
  if (url.size() > static_cast<size_t>(kMaxGetUrlLength)) {
    frontEnd_.ShowError(frontEnd_.Tr(FromUtf8("HttpGet错误: Url 长度不能大于2048字节!")));
    return;
  }
  CreateWorker("GET", url, HttpPauses().afterCreateGet);
  RunWorker(0);
}

void THttpSession::Post(const std::string& url, const std::string& body, int limit,
                        const std::string& headers) {
  if (Worker)
    return;
  Done = false;
  Text.clear();
  CreateWorker("POST", url, HttpPauses().afterCreatePost);
  Worker->PostData = body;
  Worker->Headers = headers.empty() ? FormHeaderBlock(body.size()) : headers;
  RunWorker(limit);
}

void THttpSession::CreateWorker(const char* method, const std::string& url, int pause) {
  Worker = std::make_unique<THttpBaseThread>(calls_, frontEnd_);
  Delay(frontEnd_, pause);
  Worker->ConnectTimeout = ConnectTimeout;
  Worker->Quiet = Quiet;
  Worker->UnreachableHint = UnreachableHint;
  Worker->Method = method;
  Worker->Url = url;
  Worker->OnDone = [this](const std::string& text, bool done) { WorkerDone(text, done); };
}

void THttpSession::RunWorker(int limit) {
  const THttpPauses& pauses = HttpPauses();
  Worker->Start();
  Delay(frontEnd_, pauses.afterStart);
  const auto start = std::chrono::steady_clock::now();
  // A limit of 0 or less never passes; with 30, the loop ends once more than 30 seconds have gone
  // by since the worker was started.
  const auto limitPassed = [&] {
    return limit > 0 && std::chrono::steady_clock::now() - start > std::chrono::seconds(limit);
  };
  const auto stopping = [&] {
    return frontEnd_.EndRequested() || (Stopping && Stopping()) || limitPassed();
  };
  while (!Done && !stopping()) {
    frontEnd_.ProcessPendingEvents();
    calls_.Drain();
    // Drain may just have run WorkerDone, so Done is tested again to avoid one more sleep after
    // the reply is in.
    if (!Done)
      calls_.WaitForCall(std::chrono::milliseconds(pauses.waitStep));
  }
  if (!Done)
    Abort();
  Delay(frontEnd_, pauses.beforeFree);
  Worker.reset();
}

void THttpSession::Abort() {
  if (!Worker)
    return;
  const THttpPauses& pauses = HttpPauses();
  Worker->Abort();
  Delay(frontEnd_, pauses.abortSettle);
  Delay(frontEnd_, pauses.abortAfterClose);
  if (!Worker->Finished() && !frontEnd_.EndRequested())
    Delay(frontEnd_, pauses.abortExtra);
}

void THttpSession::WorkerDone(const std::string& text, bool done) {
  Done = done;
  Text = text;
}

}  // namespace brindle
