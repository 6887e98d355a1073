/*
 * Writes the bytes to a temporary file and renames it to the target as the last step, trying the
 * scratch folder first and the target's own folder second. errno carries the reason of a failure
 * up through the layers to the exception.
 */
#include "notes/plain_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "util/files.h"
#include "util/unique_fd.h"

namespace brindle {
namespace {

// One write may take only part of the bytes, so the loop goes on from done; empty input succeeds
// at once.
bool WriteAll(int fd, std::string_view bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR)
      continue;
    if (put <= 0) {
      if (put == 0)
        errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(put);
  }
  return true;
}

bool WriteThrough(const std::string& temp, const std::string& path, std::string_view bytes) {
  TUniqueFd file(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!file.Valid())
    return false;
  // Close is tested before the rename because a failed write may be reported only then.
  if (WriteAll(file.Get(), bytes) && file.Close() && RenameWithoutReplacing(temp, path))
    return true;
  // unlink can change errno, which WritePlainFile compares with EXDEV.
  const int error = errno;
  ::unlink(temp.c_str());
  errno = error;
  return false;
}

}  // namespace

bool WritePlainFile(const std::string& path, std::string_view bytes, const std::string& scratch) {
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string tag = ".tmp~" + std::to_string(::getpid()) + "-notes";
  if (!scratch.empty()) {
    if (WriteThrough(scratch + name + tag, path, bytes))
      return true;
    // Only a rename across file systems leads to a second full write; any other error is final.
    if (errno != EXDEV)
      return false;
  }
  return WriteThrough(path + tag, path, bytes);
}

void WritePlainFileOrThrow(const std::string& path, std::string_view bytes,
                           const std::string& scratch) {
  if (!WritePlainFile(path, bytes, scratch))
    throw EFileError("Writing file error!", path, errno);
}

}  // namespace brindle
