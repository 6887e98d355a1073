#include "import/source_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "util/files.h"
#include "util/strtools.h"
#include "util/unique_fd.h"

namespace brindle {
namespace {

bool CopyContents(int from, int to) {
  // The kernel copies without a trip through user space where it can.
  for (;;) {
    const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
    if (copied == 0)
      return true;
    if (copied > 0)
      continue;
    if (errno == EINTR)
      continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
      return false;
    break;
  }
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got == 0)
      return true;
    if (got < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(to, buffer + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR)
        continue;
      if (put <= 0)
        return false;
      done += put;
    }
  }
}

// Renames `temp` to `to`; without `replace` it fails when `to` exists (also when it appears
// meanwhile).
bool MoveInto(const std::string& temp, const std::string& to, bool replace) {
  if (replace)
    return ::rename(temp.c_str(), to.c_str()) == 0;
  return RenameWithoutReplacing(temp, to);
}

enum class TUnnamedCopy { Done, Failed, Exists, Unavailable };

// Copies `from` (read from its start) into a new file without a name in the folder of `to`,
// then gives it the name `to`, which must be free: an interrupted copy leaves nothing behind,
// and the folder changes once. Unavailable where the file system or /proc cannot do it.
TUnnamedCopy CopyUnnamed(int from, const std::string& to) {
  const size_t slash = to.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : to.substr(0, slash + 1);
  TUniqueFd target(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644));
  if (target.Get() < 0)
    return errno == ENOENT || errno == EACCES ? TUnnamedCopy::Failed : TUnnamedCopy::Unavailable;
  if (!CopyContents(from, target.Get()))
    return TUnnamedCopy::Failed;
  const std::string self = "/proc/self/fd/" + std::to_string(target.Get());
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) != 0)
    return errno == EEXIST ? TUnnamedCopy::Exists : TUnnamedCopy::Unavailable;
  if (target.Close())
    return TUnnamedCopy::Done;
  ::unlink(to.c_str());
  return TUnnamedCopy::Failed;
}

// Copies `from` under a temporary name in the folder of `to` and renames it into place when
// whole, so that an interrupted copy never leaves a truncated file under the target's name.
bool CopyThroughTemporary(int from, const std::string& to, bool replace) {
  const std::string temp = to + ".tmp~" + std::to_string(::getpid()) + "-copy";
  TUniqueFd target(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (target.Get() < 0)
    return false;
  if (CopyContents(from, target.Get()) && target.Close() && MoveInto(temp, to, replace))
    return true;
  ::unlink(temp.c_str());
  return false;
}

}  // namespace

TSourceFolder::TSourceFolder(std::string folder) : folder_(std::move(folder)) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder_.c_str()), ::closedir);
  if (!dir)
    return;
  while (const dirent* entry = ::readdir(dir.get())) {
    std::string name = entry->d_name;
    byLowerName_.try_emplace(LowerAscii(name), name);
    types_.emplace(std::move(name), entry->d_type);
  }
}

const std::string* TSourceFolder::Entry(const std::string& name) const {
  if (name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos) {
    return nullptr;
  }
  if (const auto exact = types_.find(name); exact != types_.end())
    return &exact->first;
  const auto found = byLowerName_.find(LowerAscii(name));
  return found == byLowerName_.end() ? nullptr : &found->second;
}

std::string TSourceFolder::Find(const std::string& name) const {
  const std::string* entry = Entry(name);
  return entry == nullptr ? std::string() : folder_ + *entry;
}

std::string TSourceFolder::FindRegularFile(const std::string& name) const {
  const std::string* entry = Entry(name);
  if (entry == nullptr)
    return {};
  const unsigned char type = types_.at(*entry);
  std::string path = folder_ + *entry;
  const bool regular = type == DT_REG || (type == DT_UNKNOWN && IsRegularFile(path));
  return regular ? path : std::string();
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool CopyRegularFile(const std::string& from, const std::string& to, bool replace) {
  TUniqueFd source(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (source.Get() < 0)
    return false;
  if (!replace && ::access(to.c_str(), F_OK) == 0)
    return false;
  switch (CopyUnnamed(source.Get(), to)) {
    case TUnnamedCopy::Done:
      return true;
    case TUnnamedCopy::Failed:
      return false;
    case TUnnamedCopy::Exists:
      if (!replace)
        return false;
      break;
    case TUnnamedCopy::Unavailable:
      break;
  }
  return ::lseek(source.Get(), 0, SEEK_SET) == 0 && CopyThroughTemporary(source.Get(), to, replace);
}

}  // namespace brindle
