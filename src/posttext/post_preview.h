// The beginning of a post that a preview shows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brindle {

// A preview shows at most this much of a post.
inline constexpr size_t kPreviewLimit = 64 * 1024;

struct TPostPreview {
  std::string Text;  // the post's first bytes
  bool Cut = false;  // the post goes on after Text
};

// At most `limit` bytes of `post`: all of it when it fits, else cut after the last line end
// (LF) within the limit, or, when the first line alone is longer, after the last whole
// character of the code page within the limit.
TPostPreview PreviewOf(std::string_view post, size_t limit = kPreviewLimit);

}  // namespace brindle
