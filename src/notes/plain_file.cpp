#include "notes/plain_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "util/files.h"
#include "util/unique_fd.h"

namespace brindle {

bool WritePlainFile(const std::string& path, std::string_view bytes) {
  const std::string temp = path + ".tmp~" + std::to_string(::getpid()) + "-notes";
  TUniqueFd file(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!file.Valid())
    return false;
  const auto fail = [&temp] {
    const int error = errno;
    ::unlink(temp.c_str());
    errno = error;
    return false;
  };
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t put = ::write(file.Get(), bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR)
      continue;
    if (put <= 0) {
      if (put == 0)
        errno = ENOSPC;
      return fail();
    }
    done += static_cast<size_t>(put);
  }
  if (!file.Close() || ::rename(temp.c_str(), path.c_str()) != 0)
    return fail();
  return true;
}

void WritePlainFileOrThrow(const std::string& path, std::string_view bytes) {
  if (!WritePlainFile(path, bytes))
    throw EFileError("Writing file error!", path, errno);
}

}  // namespace brindle
