// The libcurl functions the HTTP workers call, loaded from libcurl on first use: a command
// that never reaches the network does not map libcurl and the TLS, Kerberos and LDAP
// libraries it brings (several milliseconds of every process start).
#pragma once

#include <curl/curl.h>

namespace brindle {

struct TCurlLibrary {
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL*);
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  const char* (*easy_strerror)(CURLcode);
  CURLM* (*multi_init)();
  CURLMcode (*multi_cleanup)(CURLM*);
  CURLMcode (*multi_add_handle)(CURLM*, CURL*);
  CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
  CURLMcode (*multi_perform)(CURLM*, int*);
  CURLMcode (*multi_poll)(CURLM*, curl_waitfd[], unsigned int, int, int*);
  CURLMcode (*multi_wakeup)(CURLM*);
  CURLMsg* (*multi_info_read)(CURLM*, int*);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
};

// The library, loaded and globally initialised once (thread-safe); it stays loaded for the
// rest of the run. Throws std::runtime_error naming the library when it cannot be loaded or
// lacks one of the functions.
const TCurlLibrary& Curl();

}  // namespace brindle
