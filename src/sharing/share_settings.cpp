/*
 * Decides which sharing server and certificate file the program uses, letting environment
 * variables override the stored choice and the build settings, and hands out the other addresses
 * fixed at build time. The environment is read anew on each call, so nothing is cached here.
 */
#include "sharing/share_settings.h"

#include <cstdlib>

#include "sharing/server_address.h"
#include "util/translate_engine.h"

#ifndef BRINDLE_SHARING_SERVER_URL
#error "BRINDLE_SHARING_SERVER_URL comes from the build (src/CMakeLists.txt)"
#endif
#ifndef BRINDLE_SHARING_SERVER_CA_FILE
#error "BRINDLE_SHARING_SERVER_CA_FILE comes from the build (src/CMakeLists.txt)"
#endif
#ifndef BRINDLE_SUPPORT_ADDRESS
#error "BRINDLE_SUPPORT_ADDRESS comes from the build (src/CMakeLists.txt)"
#endif

#ifndef BRINDLE_USER_REPORT_URL
#error "BRINDLE_USER_REPORT_URL comes from the build (src/CMakeLists.txt)"
#endif
#ifndef BRINDLE_DONATE_URL
#error "BRINDLE_DONATE_URL comes from the build (src/CMakeLists.txt)"
#endif

namespace brindle {

namespace {

// A variable that is set but empty counts as not set. The pointer belongs to the environment, so
// callers copy the text or just test it.
const char* EnvironmentAddress() {
  const char* configured = std::getenv("BRINDLE_SHARE_URL");
  return configured != nullptr && *configured != '\0' ? configured : nullptr;
}

}  // namespace

std::string SharingServerUrl(std::string_view chosen) {
  std::string url(BuiltInSharingServerUrl());
  std::string problem;
  if (const char* configured = EnvironmentAddress()) {
    // Taken as it stands, without the check that ServerAddressOf makes on the chosen address.
    url = configured;
  } else if (const auto address = ServerAddressOf(chosen, problem); address && !address->empty()) {
    // A chosen address that is rejected or empty leaves the built-in one in place, and `problem`
    // is not reported.
    url = *address;
  }
  // SharingScriptUrl appends a path that begins with a slash, so one left here would be doubled.
  while (url.ends_with('/'))
    url.pop_back();
  return url;
}

std::string SharingServerCaFile() {
  const char* configured = std::getenv("BRINDLE_SHARE_CA_FILE");
  return configured != nullptr && *configured != '\0' ? configured : BRINDLE_SHARING_SERVER_CA_FILE;
}

std::string_view BuiltInSharingServerUrl() {
  return BRINDLE_SHARING_SERVER_URL;
}

std::string SharingServerHint() {
  // Uses the same test as SharingServerUrl, so the hint names the variable when it is what decides
  // the address.
  if (EnvironmentAddress() != nullptr)
    return FixedText("The address comes from the environment variable BRINDLE_SHARE_URL.");
  return FixedText(
      "Change it in Options > Sharing Server Address (or with the environment variable "
      "BRINDLE_SHARE_URL).");
}

std::string_view SupportAddress() {
  return BRINDLE_SUPPORT_ADDRESS;
}

std::string_view UserReportUrl() {
  return BRINDLE_USER_REPORT_URL;
}

std::string_view DonateUrl() {
  return BRINDLE_DONATE_URL;
}

}  // namespace brindle
