/*
 * Turns the raw events of one inotify descriptor into changes per folder. Add and KeepOnly
 * maintain the table from watch descriptor to folder path, and ReadChanges drains the descriptor
 * and looks events up in that table. An event whose watch has left the table is dropped.
 */
#include "search/folder_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/post_files.h"

namespace brindle {

TFolderWatches::TFolderWatches() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

bool TFolderWatches::Add(const std::string& folder) {
  if (!fd_.Valid())
    return false;
  if (Watching(folder))
    return true;
  const int watch = ::inotify_add_watch(fd_.Get(), folder.c_str(),
                                        IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE |
                                            IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                            IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
  if (watch < 0)
    return false;
  folders_[watch] = folder;
  return true;
}

void TFolderWatches::KeepOnly(const std::set<std::string>& folders) {
  for (auto at = folders_.begin(); at != folders_.end();) {
    if (folders.contains(at->second)) {
      ++at;
      continue;
    }
    ::inotify_rm_watch(fd_.Get(), at->first);
    // The erase returns the entry after the removed one, so this branch must not advance the
    // iterator itself.
    at = folders_.erase(at);
  }
}

bool TFolderWatches::Watching(const std::string& folder) const {
  for (const auto& [watch, watched] : folders_) {
    if (watched == folder)
      return true;
  }
  return false;
}

std::map<std::string, TFolderChanges> TFolderWatches::ReadChanges() {
  std::map<std::string, TFolderChanges> changes;
  if (!fd_.Valid())
    return changes;
  alignas(struct inotify_event) char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd_.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    // The descriptor does not block: once the queue is empty, read fails with EAGAIN, which is the
    // usual way out of the loop.
    if (got <= 0)
      break;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
      // Advanced before the checks, so that each continue below goes on with the next event.
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
      // An overflow event belongs to no watch (its descriptor is -1), so it must be handled before
      // the lookup, which would drop it.
      if (event->mask & IN_Q_OVERFLOW) {
        for (const auto& [watch, folder] : folders_)
          changes[folder].everything = true;
        continue;
      }
      const auto folder = folders_.find(event->wd);
      if (folder == folders_.end())
        continue;
      if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
        changes[folder->second].everything = true;
        continue;
      }
      if (event->len == 0)
        continue;
      // The kernel pads the name with null bytes up to event->len, hence the bounded length.
      const std::string_view name(event->name, ::strnlen(event->name, event->len));
      if (const std::string_view post = PostNameOfFile(name); !post.empty())
        changes[folder->second].posts.emplace_back(post);
    }
  }
  return changes;
}

}  // namespace brindle
