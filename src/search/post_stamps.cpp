/*
 * Reads size, times and inode number of post files, so that a changed post can be noticed without
 * reading its text. ReadFolderStamps gives a whole folder sorted by name, ReadFileStamp a single
 * file, and SettledStamp adjusts a stamp that is too recent to rely on.
 */
#include "search/post_stamps.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "util/strtools.h"

namespace brindle {
namespace {

int64_t Nanoseconds(const struct timespec& time) {
  return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

TPostStamp StampOf(const struct stat& st) {
  return {static_cast<int64_t>(st.st_size), Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim),
          static_cast<int64_t>(st.st_ino)};
}

}  // namespace

// An unreadable folder gives nullopt, which a caller can tell from a folder without posts.
std::optional<TNamedStamps> ReadFolderStamps(const std::string& folder) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir)
    return std::nullopt;
  const int dirFd = ::dirfd(dir.get());
  TNamedStamps stamps;
  while (const struct dirent* entry = ::readdir(dir.get())) {
    const std::string_view name(entry->d_name);
    if (name.size() <= 4 || !name.ends_with(".txt"))
      continue;
    // The group's topic list is no post.
    if (EqualNoCase(name, "Index.txt"))
      continue;
    // The entry type saves a stat call for directories and the like. Links and unknown types go on
    // to fstatat, which follows links and decides.
    if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
      continue;
    struct stat st {};
    if (::fstatat(dirFd, entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
      continue;
    stamps.emplace_back(name.substr(0, name.size() - 4), StampOf(st));
  }
  std::sort(stamps.begin(), stamps.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  return stamps;
}

std::optional<TPostStamp> ReadFileStamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return std::nullopt;
  return StampOf(st);
}

TPostStamp SettledStamp(const TPostStamp& stamp) {
  // File times advance in clock ticks of a few milliseconds; two seconds covers any tick.
  constexpr int64_t kTickMarginNs = 2'000'000'000;
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  if (std::max(stamp.MtimeNs, stamp.CtimeNs) + kTickMarginNs < now)
    return stamp;
  TPostStamp unsettled = stamp;
  unsettled.MtimeNs = -1;
  return unsettled;
}

}  // namespace brindle
