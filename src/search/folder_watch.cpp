#include "search/folder_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/post_files.h"

namespace brindle {

TFolderWatch::TFolderWatch(const std::string& folder)
    : folder_(folder), fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (fd_.Valid()) {
    watch_ = ::inotify_add_watch(fd_.Get(), folder.c_str(),
                                 IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE |
                                     IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                     IN_ONLYDIR);
  }
}

TFolderChanges TFolderWatch::ReadChanges() {
  TFolderChanges changes;
  if (!fd_.Valid())
    return changes;
  alignas(struct inotify_event) char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd_.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
      if (event->mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
        changes.everything = true;
        continue;
      }
      if (event->len == 0)
        continue;
      const std::string_view name(event->name, ::strnlen(event->name, event->len));
      if (const std::string_view post = PostNameOfFile(name); !post.empty())
        changes.posts.emplace_back(post);
    }
  }
  return changes;
}

}  // namespace brindle
