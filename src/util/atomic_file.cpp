#include "util/atomic_file.h"
#include "util/lock_holder.h"
#include "util/unique_fd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <memory>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace brindle {
namespace {

// Closes a descriptor and removes the temporary file unless told that the rename happened.
class TTempFile {
 public:
  TTempFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~TTempFile() {
    // The errno of the step that failed survives the clean-up.
    const int error = errno;
    if (fd_ >= 0)
      ::close(fd_);
    if (!renamed_)
      ::unlink(path_.c_str());
    errno = error;
  }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;

  int Fd() const { return fd_; }
  const std::string& Path() const { return path_; }
  // Closes the descriptor; false when the close reports an error (a delayed write failure).
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }
  void MarkRenamed() { renamed_ = true; }

 private:
  int fd_;
  std::string path_;
  bool renamed_ = false;
};

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  if (slash == 0)
    return "/";
  return path.substr(0, slash);
}

// Between a target's name and the writer's process id in the name of its temporary file.
constexpr std::string_view kTemporaryMark = ".tmp~";

// Opens a new, uniquely named file beside target; the kernel applies the umask to 0666.
std::optional<TTempFile> CreateTempBeside(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = target + std::string(kTemporaryMark) + std::to_string(::getpid()) + "-" +
                       std::to_string(counter.fetch_add(1));
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0)
      return std::optional<TTempFile>(std::in_place, fd, std::move(name));
    if (errno != EEXIST)
      return std::nullopt;
  }
  return std::nullopt;
}

// Makes the rename itself durable; a failure here no longer endangers the data.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool ReplaceFileContents(const std::string& path, std::string_view data) {
  if (path.empty())
    return false;
  std::string target = path;
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists) {
    if (!S_ISREG(old.st_mode)) {
      errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
      return false;
    }
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr)
      return false;
    target = resolved;
  } else if (errno != ENOENT) {
    return false;
  }

  std::optional<TTempFile> temp = CreateTempBeside(target);
  if (!temp)
    return false;
  if (!WriteAll(temp->Fd(), data))
    return false;
  if (exists) {
    // Only root may give a file away; anyone else keeps the new file as their own.
    if (::fchown(temp->Fd(), old.st_uid, old.st_gid) != 0 && errno != EPERM)
      return false;
    if (::fchmod(temp->Fd(), old.st_mode & 07777) != 0)
      return false;
  }
  if (::fsync(temp->Fd()) != 0)
    return false;
  if (!temp->Close())
    return false;
  if (::rename(temp->Path().c_str(), target.c_str()) != 0)
    return false;
  temp->MarkRenamed();
  SyncFolder(FolderOf(target));
  return true;
}

std::string MoveFilesInPlace(const std::vector<std::pair<std::string, std::string>>& moves) {
  for (const auto& [from, to] : moves) {
    const TUniqueFd file(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0 || ::fsync(file.Get()) != 0)
      return to;
  }
  for (const auto& [from, to] : moves) {
    if (::rename(from.c_str(), to.c_str()) != 0)
      return to;
    SyncFolder(FolderOf(to));
  }
  return {};
}

long TemporaryFileWriter(std::string_view fileName) {
  const size_t mark = fileName.rfind(kTemporaryMark);
  if (mark == std::string_view::npos || mark == 0)
    return 0;
  const std::string_view rest = fileName.substr(mark + kTemporaryMark.size());
  const size_t dash = rest.find('-');
  const std::string_view pid = rest.substr(0, dash);
  if (dash == std::string_view::npos || dash + 1 == rest.size() || pid.empty() || pid.size() > 9 ||
      pid.find_first_not_of("0123456789") != std::string_view::npos)
    return 0;
  return std::stol(std::string(pid));
}

int RemoveTemporaryFilesOfEndedWriters(const std::string& folder) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir)
    return 0;
  int removed = 0;
  while (const struct dirent* entry = ::readdir(dir.get())) {
    const long writer = TemporaryFileWriter(entry->d_name);
    if (writer <= 0 || ProcessRuns(writer))
      continue;
    if (::unlinkat(::dirfd(dir.get()), entry->d_name, 0) == 0)
      ++removed;
  }
  return removed;
}

}  // namespace brindle
