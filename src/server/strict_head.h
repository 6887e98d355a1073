// The strict reading of a request head that keeps requests from being read two ways (request
// smuggling): the server and any proxy in front of it must see the same requests.
#pragma once

#include <cstddef>
#include <string_view>

namespace brindle::server {

enum class THeadCheck {
  Partial,    // no whole head yet, and nothing wrong so far
  Whole,      // a whole head, ending in an empty line, with nothing wrong
  Malformed,  // a bare CR or LF, a folded line (obs-fold), a control byte, a blank before a
              // field's colon, or a field line without one
  TooLarge,   // no head end within `limit` bytes
};

// Checks the bytes read of a connection so far (a head, maybe more after it). Empty lines
// before the request line are allowed.
THeadCheck CheckHead(std::string_view read, size_t limit);

// Whether a Transfer-Encoding value names the one coding this server reads: "chunked", in
// any letter case, with blanks around it.
bool IsChunkedOnly(std::string_view coding);

}  // namespace brindle::server
