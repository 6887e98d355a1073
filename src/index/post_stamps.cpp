#include "index/post_stamps.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include <algorithm>
#include <chrono>
#include <memory>

#if BRINDLE_HAVE_LIBURING
#include <liburing.h>
#endif

#include "util/post_files.h"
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

// The stamp of the regular file `name` in the folder `dirFd`, symbolic links followed.
std::optional<TPostStamp> StatStamp(int dirFd, const char* name) {
  struct stat st {};
  if (::fstatat(dirFd, name, &st, 0) != 0 || !S_ISREG(st.st_mode))
    return std::nullopt;
  return StampOf(st);
}

#if BRINDLE_HAVE_LIBURING
TPostStamp StampOf(const struct statx& st) {
  const auto nanoseconds = [](const struct statx_timestamp& time) {
    return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
  };
  return {static_cast<int64_t>(st.stx_size), nanoseconds(st.stx_mtime), nanoseconds(st.stx_ctime),
          static_cast<int64_t>(st.stx_ino)};
}

// Stats `names` in the folder `dirFd` through io_uring, in batches of one kernel entry each
// instead of one per file, into `stamps`. Returns how many names from the start it has done:
// all of them, or fewer (down to none) when io_uring is unavailable (an old kernel, disabled in
// a container) or fails; the caller stats the rest itself.
size_t StatThroughRing(int dirFd, const std::vector<std::string>& names,
                       std::vector<std::optional<TPostStamp>>& stamps) {
  constexpr unsigned kBatch = 128;
  io_uring ring{};
  if (names.size() < 2 || io_uring_queue_init(kBatch, &ring, 0) != 0)
    return 0;
  // The kernel writes the answers; they must outlive every request it has accepted.
  auto answers = std::make_unique<struct statx[]>(kBatch);
  size_t next = 0;
  bool broken = false;
  while (next < names.size() && !broken) {
    unsigned queued = 0;
    for (; queued < kBatch && next + queued < names.size(); ++queued) {
      io_uring_sqe* sqe = io_uring_get_sqe(&ring);
      if (sqe == nullptr)
        break;
      io_uring_prep_statx(sqe, dirFd, names[next + queued].c_str(), 0, STATX_BASIC_STATS,
                          &answers[queued]);
      io_uring_sqe_set_data64(sqe, queued);
    }
    // One kernel entry submits the batch and waits for all of it.
    const int submitted = io_uring_submit_and_wait(&ring, queued);
    if (submitted <= 0)
      break;
    for (int seen = 0; seen < submitted; ++seen) {
      io_uring_cqe* cqe = nullptr;
      int waited = 0;
      while ((waited = io_uring_wait_cqe(&ring, &cqe)) == -EINTR || waited == -EAGAIN) {
      }
      if (waited < 0) {
        // Requests may still be running: their buffer is left to them, and the batch is
        // stated again by the caller.
        answers.release();
        io_uring_queue_exit(&ring);
        return next;
      }
      const size_t at = io_uring_cqe_get_data64(cqe);
      const struct statx& answer = answers[at];
      if (cqe->res == 0 && S_ISREG(answer.stx_mode) &&
          (answer.stx_mask & STATX_BASIC_STATS) == STATX_BASIC_STATS)
        stamps[next + at] = StampOf(answer);
      else if (cqe->res != -ENOENT)  // not a regular file, or an answer to ask again
        stamps[next + at] = StatStamp(dirFd, names[next + at].c_str());
      io_uring_cqe_seen(&ring, cqe);
    }
    next += static_cast<size_t>(submitted);
    broken = static_cast<unsigned>(submitted) < queued;
  }
  io_uring_queue_exit(&ring);
  return next;
}
#endif

// The stamps of the files `names` in the folder `dirFd` (nullopt: missing or not a regular
// file), one stat each.
std::vector<std::optional<TPostStamp>> StatStamps(int dirFd,
                                                  const std::vector<std::string>& names) {
  std::vector<std::optional<TPostStamp>> stamps(names.size());
  size_t next = 0;
#if BRINDLE_HAVE_LIBURING
  next = StatThroughRing(dirFd, names, stamps);
#endif
  for (; next < names.size(); ++next)
    stamps[next] = StatStamp(dirFd, names[next].c_str());
  return stamps;
}

}  // namespace

std::optional<TNamedStamps> ReadFolderStamps(const std::string& folder) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir)
    return std::nullopt;
  std::vector<std::string> files;
  while (const struct dirent* entry = ::readdir(dir.get())) {
    const std::string_view name(entry->d_name);
    if (PostNameOfFile(name).empty())
      continue;
    if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
      continue;
    files.emplace_back(name);
  }
  const std::vector<std::optional<TPostStamp>> found = StatStamps(::dirfd(dir.get()), files);
  TNamedStamps stamps;
  stamps.reserve(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    if (found[i]) {
      files[i].resize(files[i].size() - kPostFileExtension.size());
      stamps.emplace_back(std::move(files[i]), *found[i]);
    }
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
