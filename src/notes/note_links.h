// Links of a Markdown note to local files: "![text](path)" pictures and "[text](path)" links,
// found in code-page text (a byte of a double-byte character is never taken for "[" or "]"),
// outside fenced code blocks. A target with a scheme ("https:", "mailto:") or only an anchor
// ("#part") is not local.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

struct TNoteLink {
  size_t Start = 0;    // of the "!" or "[" that opens the link
  size_t Length = 0;   // through its ")"
  std::string Target;  // the path as written, percent escapes decoded
  bool Picture = false;
};

// The local links of `text`, in order.
std::vector<TNoteLink> LocalLinks(std::string_view text);

// `text` with every link for which `replacement` gives a text replaced by that text.
std::string ReplaceLinks(
    std::string_view text, const std::vector<TNoteLink>& links,
    const std::function<std::optional<std::string>(const TNoteLink&)>& replacement);

// A file name as a link target: bytes other than letters, digits and "-._~" as "%XX".
std::string EncodeLinkTarget(std::string_view name);

}  // namespace brindle
