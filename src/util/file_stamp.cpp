/*
 * Turns stat results into comparable stamps, for a path or for a file held open; when the file
 * cannot be examined, the default stamp with Exists false remains.
 */
#include "util/file_stamp.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace brindle {
namespace {

int64_t Nanoseconds(const timespec& time) {
  return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

TFileStamp StampOf(const struct stat& info) {
  return {true,
          static_cast<int64_t>(info.st_dev),
          static_cast<int64_t>(info.st_ino),
          static_cast<int64_t>(info.st_size),
          Nanoseconds(info.st_mtim),
          Nanoseconds(info.st_ctim)};
}

}  // namespace

TFileStamp FileStampOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    return {};
  return StampOf(info);
}

TPinnedStamp::TPinnedStamp(const std::string& path)
    : file_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
  // fstat reads the open descriptor, so the stamp describes the pinned file even if the path is
  // replaced in between.
  struct stat info {};
  if (file_.Valid() && ::fstat(file_.Get(), &info) == 0)
    stamp_ = StampOf(info);
}

}  // namespace brindle
