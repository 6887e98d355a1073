/*
 * Fills a table of libcurl function pointers on the first call of Curl(), running libcurl's global
 * set-up before any caller can see the table, and hands later callers the same table.
 */
#include "sharing/curl_library.h"

#include "util/shared_library.h"

namespace brindle {
namespace {

// libcurl's run-time name; its ABI has kept this number since 2006.
constexpr const char* kCurlSoname = "libcurl.so.4";

TCurlLibrary LoadCurl() {
  const TSharedLibrary loader(kCurlSoname);
  TCurlLibrary curl{};
  // Kept out of the table, as the one call of it is made below.
  CURLcode (*globalInit)(long) = nullptr;
  loader.Resolve(globalInit, "curl_global_init");
  loader.Resolve(curl.easy_init, "curl_easy_init");
  loader.Resolve(curl.easy_cleanup, "curl_easy_cleanup");
  loader.Resolve(curl.easy_setopt, "curl_easy_setopt");
  loader.Resolve(curl.easy_getinfo, "curl_easy_getinfo");
  loader.Resolve(curl.easy_strerror, "curl_easy_strerror");
  loader.Resolve(curl.multi_init, "curl_multi_init");
  loader.Resolve(curl.multi_cleanup, "curl_multi_cleanup");
  loader.Resolve(curl.multi_add_handle, "curl_multi_add_handle");
  loader.Resolve(curl.multi_remove_handle, "curl_multi_remove_handle");
  loader.Resolve(curl.multi_perform, "curl_multi_perform");
  loader.Resolve(curl.multi_poll, "curl_multi_poll");
  loader.Resolve(curl.multi_wakeup, "curl_multi_wakeup");
  loader.Resolve(curl.multi_info_read, "curl_multi_info_read");
  loader.Resolve(curl.slist_append, "curl_slist_append");
  loader.Resolve(curl.slist_free_all, "curl_slist_free_all");
  globalInit(CURL_GLOBAL_DEFAULT);
  return curl;
}

}  // namespace

const TCurlLibrary& Curl() {
  // Threads that arrive during the first call wait for it to end; if LoadCurl throws, nothing is
  // stored and the next call tries again.
  static const TCurlLibrary library = LoadCurl();
  return library;
}

}  // namespace brindle
