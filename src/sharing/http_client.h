// The HTTP calls of the sharing features and the texts they are built from.
//
// HttpGet and HttpPost look blocking to their caller: the request runs on a worker thread
// while the calling (UI) thread keeps processing its events through the front end, so the
// windows stay alive and Stop can be pressed. Failures are shown to the user through the
// front end; the caller only sees an empty (or partial) reply.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "util/frontend.h"

namespace brindle {

// GET `url`; the reply body, or "" on failure (already reported). Connect time-out 5 s, and
// the deadlines of HttpPauses. A message about a server that cannot be reached names the
// address tried and then `unreachableHint` (where the address is set). `stopping` (may be
// empty), asked while the request runs, ends it at once (Stop, Ctrl+C).
std::string HttpGet(TFrontEnd& frontEnd, const std::string& url,
                    const std::string& unreachableHint = {},
                    const std::function<bool()>& stopping = {});

// POST `body` as a form to `url` over plain HTTP; the reply body whatever the status, or ""
// on failure (already reported). `limit` bounds the whole request in seconds (0: only the
// deadlines of HttpPauses); `stopping` as for HttpGet.
std::string HttpPost(TFrontEnd& frontEnd, const std::string& url, const std::string& body,
                     int limit, const std::string& unreachableHint = {},
                     const std::function<bool()>& stopping = {});

// The form body of key, value, key, value, ...: "&" key "=" value for each pair, values
// passed through UrlEncode when `encodeValues`. An odd last string is ignored.
std::string EncodeFormFields(const std::vector<std::string>& strings, bool encodeValues);

// True when `chunk` (its first 512 bytes) is an HTML page whose title says that the
// resource was not found.
bool IsNotFoundPage(std::string_view chunk);

// True when a network interface other than loopback is up.
bool IsOnline();

// True when `host` (as UrlHost gives it, port and brackets allowed) names this machine's
// loopback: "localhost", 127.x.x.x or ::1. Requests to it never need a network.
bool IsLoopbackHost(std::string_view host);

// The header block of a GET: lines ending in CR LF, closed by an empty line.
std::string GetHeaderBlock();

// The default header block of a form POST whose body is `bodyLength` bytes long.
std::string FormHeaderBlock(size_t bodyLength);

}  // namespace brindle
