#include "index/post_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace brindle {

TPostReader::~TPostReader() {
  if (folderFd_ >= 0)
    ::close(folderFd_);
}

int TPostReader::FolderFd(std::string_view folder) {
  if (folder != folder_) {
    if (folderFd_ >= 0)
      ::close(folderFd_);
    folder_ = folder;
    folderFd_ = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  return folderFd_;
}

std::string_view TPostReader::Read(const std::string& path) {
  // Opening by name within the folder saves looking up the whole path for every file.
  const size_t slash = path.rfind('/');
  const int folder =
      slash == std::string::npos ? -1 : FolderFd(std::string_view(path).substr(0, slash + 1));
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
  const int fd =
      folder >= 0 ? ::openat(folder, path.c_str() + slash + 1, flags) : ::open(path.c_str(), flags);
  if (fd < 0)
    return {};
  size_t size = 0;
  for (;;) {
    if (size == buffer_.size())
      buffer_.resize(buffer_.size() * 2);
    const ssize_t got = ::read(fd, buffer_.data() + size, buffer_.size() - size);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    size += static_cast<size_t>(got);
    // A regular file gives all it has up to the buffer's end; a short read is its end. This
    // saves the second read that would only confirm it.
    if (size < buffer_.size())
      break;
  }
  ::close(fd);
  return std::string_view(buffer_.data(), size);
}

}  // namespace brindle
