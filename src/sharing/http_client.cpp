/*
 * Runs a GET or POST through a THttpSession that lives for one call, and supplies helpers for the
 * request texts and for judging hosts and replies. Both calls configure the session, pause, send,
 * then return the session's text. The helpers keep no state of their own, so they can be called in
 * any order.
 */
#include "sharing/http_client.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

#include "sharing/http_session.h"
#include "sharing/http_settings.h"
#include "util/codepage.h"
#include "util/strtools.h"
#include "util/timing.h"
#include "util/urls.h"

namespace brindle {

std::string HttpGet(TFrontEnd& frontEnd, const std::string& url, const std::string& unreachableHint,
                    const std::function<bool()>& stopping) {
  THttpSession session(frontEnd);
  session.Quiet = false;
  session.UnreachableHint = unreachableHint;
  session.Stopping = stopping;
  Delay(frontEnd, HttpPauses().beforeRequest);
  session.Get(url);
  return session.Text;
}

std::string HttpPost(TFrontEnd& frontEnd, const std::string& url, const std::string& body,
                     int limit, const std::string& unreachableHint,
                     const std::function<bool()>& stopping) {
  THttpSession session(frontEnd);
  session.Quiet = false;
  session.UnreachableHint = unreachableHint;
  session.Stopping = stopping;
  // Only a POST replaces the session's own connect time-out.
  session.ConnectTimeout = kPostConnectTimeout;
  Delay(frontEnd, HttpPauses().beforeRequest);
  session.Post(url, body, limit);
  return session.Text;
}

std::string EncodeFormFields(const std::vector<std::string>& strings, bool encodeValues) {
  std::string body;
  // Testing i + 1 skips an odd last string and copes with an empty list. Keys are never encoded:
  // {"a", "1", "b", "2"} gives "&a=1&b=2", with the leading "&".
  for (size_t i = 0; i + 1 < strings.size(); i += 2) {
    body += '&';
    body += strings[i];
    body += '=';
    body += encodeValues ? UrlEncode(strings[i + 1]) : strings[i + 1];
  }
  return body;
}

bool IsNotFoundPage(std::string_view chunk) {
  const std::string_view head = chunk.substr(0, 512);
  // Both tags must start within the first 512 bytes; other replies, such as plain data that
  // mentions 404, are not taken for an error page.
  if (SearchPos("<html", head, 1) == 0 || SearchPos("<title>", head, 1) == 0)
    return false;
  const std::string title = CopyBetween(head, "<title>", "</title>");
  // Looks in the title only, so "not" and "found" may stand apart there, in either order.
  const auto has = [&](std::string_view part) { return FastPos(part, title) > 0; };
  return has("404") || (has("not") && has("found")) || has("cannot be ") ||
         has(FromUtf8("未找到")) || has(FromUtf8("找不到")) || has(FromUtf8("没有找到"));
}

bool IsOnline() {
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) != 0)
    return false;
  bool online = false;
  for (const ifaddrs* at = interfaces; at != nullptr && !online; at = at->ifa_next) {
    const unsigned flags = at->ifa_flags;
    // An interface without an address has a null ifa_addr, so that test must come before the
    // family is read.
    online = at->ifa_addr != nullptr &&
             (at->ifa_addr->sa_family == AF_INET || at->ifa_addr->sa_family == AF_INET6) &&
             (flags & IFF_UP) != 0 && (flags & IFF_RUNNING) != 0 && (flags & IFF_LOOPBACK) == 0;
  }
  freeifaddrs(interfaces);
  return online;
}

bool IsLoopbackHost(std::string_view host) {
  // Drop a user part and the port: "user@host:80", "[::1]:80".
  if (const size_t at = host.rfind('@'); at != std::string_view::npos)
    host.remove_prefix(at + 1);
  std::string name;
  if (host.starts_with('[')) {
    // For "[::1]:80" the bracket is at 4, so 3 characters from position 1 give "::1"; without a
    // closing bracket the rest is taken.
    name = host.substr(
        1, host.find(']') == std::string_view::npos ? host.size() - 1 : host.find(']') - 1);
  } else {
    name = host.substr(0, host.find(':'));
  }
  if (LowerAscii(name) == "localhost")
    return true;
  in_addr v4{};
  if (inet_pton(AF_INET, name.c_str(), &v4) == 1)
    return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return inet_pton(AF_INET6, name.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

std::string GetHeaderBlock() {
  std::string block = "Accept: */*\r\nContent-type: application/x-www-form-urlencoded\r\n";
  if (!AcceptLanguage.empty())
    block += "Accept-Language: " + std::string(AcceptLanguage) + "\r\n";
  if (!AgentName.empty())
    block += "User-Agent: " + std::string(AgentName) + "\r\n";
  if (!RefererUrl.empty())
    block += "Referer: " + std::string(RefererUrl) + "\r\n";
  // The second CR LF is the empty line that ends the block, so optional lines must be added before
  // it.
  block += "Connection: Close\r\n\r\n";
  return block;
}

std::string FormHeaderBlock(size_t bodyLength) {
  return "Accept: */*\r\nContent-type: application/x-www-form-urlencoded\r\nContent-length: " +
         std::to_string(bodyLength) + "\r\nConnection: close\r\n\r\n";
}

}  // namespace brindle
