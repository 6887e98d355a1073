#include "search/post_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace brindle {

std::string_view TPostReader::Read(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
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
