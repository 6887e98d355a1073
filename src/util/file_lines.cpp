#include "util/file_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "util/atomic_file.h"
#include "util/files.h"
#include "util/strtools.h"
#include "util/unique_fd.h"

namespace brindle {

TFileBytes TFileBytes::Read(const std::string& fileName) {
  const TUniqueFd fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
  TFileBytes bytes;
  struct stat info {};
  if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode))
    return bytes;
  // Read straight into a buffer sized by the file (one byte more to see its end); the bytes
  // are not cleared first, as the read overwrites them.
  size_t capacity = static_cast<size_t>(info.st_size) + 1;
  bytes.data_ = std::make_unique_for_overwrite<char[]>(capacity);
  for (;;) {
    if (bytes.size_ == capacity) {
      auto larger = std::make_unique_for_overwrite<char[]>(2 * capacity);
      std::memcpy(larger.get(), bytes.data_.get(), bytes.size_);
      bytes.data_ = std::move(larger);
      capacity *= 2;
    }
    const ssize_t got = ::read(fd.Get(), bytes.data_.get() + bytes.size_, capacity - bytes.size_);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      bytes.size_ = 0;
    if (got <= 0)
      break;
    bytes.size_ += static_cast<size_t>(got);
  }
  return bytes;
}

void AppendListFileLine(std::string& text, std::string_view item) {
  // An item holding a line break or byte 26 would become several lines or end the file.
  text += ListLine(item);
  text += "\r\n";
}

void ReplaceListFile(const std::string& fileName, std::string_view text) {
  if (!ReplaceFileContents(fileName, text))
    throw EFileError("TStrList: Can not write file!", fileName);
}

}  // namespace brindle
