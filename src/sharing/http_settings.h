// Fixed values of the HTTP client: the header texts and the pauses of a request.
#pragma once

#include <cstddef>
#include <string_view>

namespace brindle {

// The agent name of every request and the "User-Agent: " line of a GET.
inline constexpr std::string_view AgentName = "Brindle/2.33";
inline constexpr std::string_view AcceptLanguage = "en-us";
// Empty: no "Referer: " line.
inline constexpr std::string_view RefererUrl = "";

// The longest URL a GET accepts, in bytes.
inline constexpr int kMaxGetUrlLength = 2048;
// The largest reply read: far more than any post or list, and a bound on what a server that
// never stops sending can make the program hold.
inline constexpr size_t kMaxReplyBytes = size_t(64) << 20;
// Connect time-outs of HttpGet and HttpPost, in milliseconds.
inline constexpr int kGetConnectTimeout = 5000;
inline constexpr int kPostConnectTimeout = 30000;

// The fixed pauses around a request, in milliseconds, and its deadlines. The pauses keep the
// windows alive while a request is set up; tests shorten both to keep fast.
struct THttpPauses {
  int beforeRequest = 20;    // HttpGet and HttpPost, before the session starts
  int afterCreateGet = 100;  // after the worker of a GET was created
  int afterCreatePost = 50;  // after the worker of a POST was created
  int afterStart = 20;       // after the worker was started
  int waitStep = 10;         // longest sleep of one pass of the waiting loop
  int beforeFree = 10;       // before the worker is freed
  int abortSettle = 30;      // Abort: after asking the worker to stop
  int abortAfterClose = 20;  // Abort: after the transfer was woken
  int abortExtra = 50;       // Abort: once more when the worker is still running
  // The deadlines of every request: the whole request, connect included, and the longest a
  // reply may send nothing (a server that stalls, or one whose reply is shorter than it
  // announced). Milliseconds and seconds.
  int replyDeadline = 120000;
  int stallSeconds = 30;
};

// The pauses every session uses. Set them before requests start, on the calling thread.
THttpPauses& HttpPauses();

}  // namespace brindle
