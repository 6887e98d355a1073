/*
 * Shortens a post for previewing, preferring a line end and falling back to a character boundary.
 */
#include "posttext/post_preview.h"

#include "util/codepage.h"

namespace brindle {

TPostPreview PreviewOf(std::string_view post, size_t limit) {
  if (post.size() <= limit)
    return {std::string(post), false};
  size_t end = post.substr(0, limit).rfind('\n');
  if (end != std::string_view::npos) {
    ++end;
  } else {
    TCharStarts starts(post);
    // `limit` is below post.size() here, so it is a valid index.
    end = limit;
    while (end > 0 && !starts.StartsChar(end))
      --end;
  }
  return {std::string(post.substr(0, end)), true};
}

}  // namespace brindle
