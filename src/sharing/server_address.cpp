/*
 * Turns what the user types as a server address into one normal form and stores it in the
 * settings. ServerAddressOf trims the text, checks its bytes, splits off the scheme and leaves the
 * host and port to IsHostAndPort. ChangeSharingServer repeats the prompt until that succeeds or
 * the user cancels, so the settings change only on an accepted address.
 */
#include "sharing/server_address.h"

#include <cstdlib>

#include "sharing/share_settings.h"
#include "util/strtools.h"
#include "util/translate_engine.h"

namespace brindle {
namespace {

// The schemes an address may have; a POST always goes over plain HTTP to the same host.
constexpr std::string_view kSchemes[] = {"http://", "https://"};

// At most five digits are read, so the sum stays within 99999 and cannot overflow an int. "00080"
// passes as 80, while "0" and "65536" fail the range test.
bool IsPort(std::string_view text) {
  if (text.empty() || text.size() > 5)
    return false;
  int port = 0;
  for (const char c : text) {
    if (c < '0' || c > '9')
      return false;
    port = port * 10 + (c - '0');
  }
  return port >= 1 && port <= 65535;
}

// "host", "host:port", "[v6]" or "[v6]:port".
bool IsHostAndPort(std::string_view text) {
  std::string_view port;
  if (text.starts_with('[')) {
    const size_t close = text.find(']');
    // A close at index 1 means "[]", a host without any characters.
    if (close == std::string_view::npos || close == 1)
      return false;
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':'))
      return false;
    // For "[::1]:8080" the rest is ":8080" and the port "8080"; for "[::1]:" the port is empty and
    // IsPort refuses it.
    port = rest.empty() ? std::string_view() : rest.substr(1);
    if (!rest.empty() && !IsPort(port))
      return false;
    return text.substr(1, close - 1).find_first_not_of("0123456789abcdefABCDEF:.") ==
           std::string_view::npos;
  }
  // Without a colon the host is the whole text. With several, as in "a:b:c", the port part is
  // "b:c" and fails, so an IPv6 host needs its brackets.
  const size_t colon = text.find(':');
  const std::string_view host = text.substr(0, colon);
  if (host.empty() ||
      host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_") !=
          std::string_view::npos) {
    return false;
  }
  return colon == std::string_view::npos || IsPort(text.substr(colon + 1));
}

}  // namespace

std::optional<std::string> ServerAddressOf(std::string_view typed, std::string& problem) {
  while (!typed.empty() && (typed.front() == ' ' || typed.front() == '\t'))
    typed.remove_prefix(1);
  while (!typed.empty() && (typed.back() == ' ' || typed.back() == '\t'))
    typed.remove_suffix(1);
  if (typed.empty())
    return std::string();
  for (const char c : typed) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= ' ' || byte >= 0x7f) {
      problem =
          FixedText("The address may hold no blanks, control characters or non-ASCII letters.");
      return std::nullopt;
    }
  }
  const std::string lower = LowerAscii(std::string(typed));
  std::string_view scheme;
  for (const std::string_view candidate : kSchemes) {
    if (lower.starts_with(candidate))
      scheme = candidate;
  }
  if (scheme.empty()) {
    problem = FixedText(
        "The address must begin with http:// (or https:// for a server behind a TLS proxy).");
    return std::nullopt;
  }
  std::string_view rest = typed.substr(scheme.size());
  while (rest.ends_with('/'))
    rest.remove_suffix(1);
  if (!IsHostAndPort(rest)) {
    problem = FixedText(
        "The address must be http://host or http://host:port (port 1 to 65535), with no path, "
        "query or user name.");
    return std::nullopt;
  }
  return std::string(scheme) + std::string(rest);
}

void ChangeSharingServer(TFrontEnd& frontEnd, TSettings& settings) {
  const std::string prompt = frontEnd.TrFormat(
      "Address of the sharing server, http://host or http://host:port (empty: the built-in %s):",
      {BuiltInSharingServerUrl()});
  std::string typed = settings.SharingServer;
  for (;;) {
    if (!frontEnd.AskText(frontEnd.Tr("Sharing Server Address"), prompt, typed, false))
      return;
    std::string problem;
    // An empty text gives an optional that holds "", which counts as accepted and clears the
    // chosen address.
    if (const auto address = ServerAddressOf(typed, problem)) {
      settings.SharingServer = *address;
      break;
    }
    frontEnd.ShowError(frontEnd.Tr(problem));
  }
  if (const char* fromEnvironment = std::getenv("BRINDLE_SHARE_URL");
      fromEnvironment != nullptr && *fromEnvironment != '\0') {
    frontEnd.ShowInfo(
        frontEnd.Tr("The address is saved, but the environment variable BRINDLE_SHARE_URL "
                    "overrides it while it is set."));
  }
}

}  // namespace brindle
