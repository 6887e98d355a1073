#include "sharing/share_settings.h"

#include <cstdlib>

#ifndef BRINDLE_SHARING_SERVER_URL
#error "BRINDLE_SHARING_SERVER_URL comes from the build (src/CMakeLists.txt)"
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

std::string SharingServerUrl() {
  const char* configured = std::getenv("BRINDLE_SHARE_URL");
  std::string url =
      configured != nullptr && *configured != '\0' ? configured : BRINDLE_SHARING_SERVER_URL;
  while (url.ends_with('/'))
    url.pop_back();
  return url;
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
