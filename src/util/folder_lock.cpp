#include "util/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "util/files.h"
#include "util/translate_engine.h"

namespace brindle {
namespace {

std::string LockFileOf(const std::string& folder) {
  return WithTrailingSlash(folder) + std::string(TFolderLock::kLockFileName);
}

// The pause between two tries grows to this, so that a short hold is met quickly and a long
// one is not polled busily.
constexpr std::chrono::milliseconds kLongestPause{25};

// No link is followed; O_NONBLOCK keeps a special file put in its place from blocking the
// open (it is refused once open).
constexpr int kOpenFlags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

// Read and write for whoever may write the folder: its owner, its group when the folder is
// group-writable, everybody when it is writable by others.
mode_t LockFileMode(const std::string& folder) {
  struct stat info {};
  const mode_t folderMode = ::stat(folder.c_str(), &info) == 0 ? info.st_mode : 0;
  mode_t mode = S_IRUSR | S_IWUSR;
  if ((folderMode & S_IWGRP) != 0)
    mode |= S_IRGRP | S_IWGRP;
  if ((folderMode & S_IWOTH) != 0)
    mode |= S_IROTH | S_IWOTH;
  return mode;
}

TUniqueFd OpenLockFile(const std::string& folder, const std::string& path) {
  const mode_t mode = LockFileMode(folder);
  // A file another writer removes between the two opens is made again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    TUniqueFd made(::open(path.c_str(), kOpenFlags | O_CREAT | O_EXCL, mode));
    if (made.Valid()) {
      // The umask does not take away what the folder allows.
      ::fchmod(made.Get(), mode);
      return made;
    }
    if (errno != EEXIST)
      break;
    TUniqueFd existing(::open(path.c_str(), kOpenFlags));
    if (existing.Valid())
      return existing;
    if (errno != ENOENT)
      break;
  }
  throw EFileError(FixedText("Cannot open the lock file"), path, errno);
}

}  // namespace

TFolderLock::TFolderLock(const std::string& folder, std::chrono::milliseconds patience,
                         std::string_view purpose) {
  const std::string path = LockFileOf(folder);
  TUniqueFd file = OpenLockFile(folder, path);
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0)
    throw EFileError(FixedText("Cannot open the lock file"), path, errno);
  if (!S_ISREG(info.st_mode))
    throw EFileError(FixedText("The lock file is not a regular file:"), path);

  const auto deadline = std::chrono::steady_clock::now() + patience;
  std::chrono::milliseconds pause{1};
  while (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR)
      continue;
    if (errno != EWOULDBLOCK)
      throw EFileError(FixedText("Cannot lock the lock file"), path, errno);
    if (std::chrono::steady_clock::now() >= deadline) {
      throw EFolderBusy("The lock file " + path + " stays locked by another writer.",
                        FindLockHolder(file.Get()));
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, kLongestPause);
  }

  previousHolderDied_ = ::fstat(file.Get(), &info) == 0 && info.st_size > 0;
  // The record replaces the old one without the file ever being empty between, so that a
  // kill in between still leaves a record. A record that cannot be written (a full disk)
  // is done without.
  const std::string record = LockRecord(
      {static_cast<int64_t>(::getpid()), static_cast<int64_t>(::getuid()), std::string(purpose)});
  if (::pwrite(file.Get(), record.data(), record.size(), 0) ==
      static_cast<ssize_t>(record.size())) {
    [[maybe_unused]] const int cut = ::ftruncate(file.Get(), static_cast<off_t>(record.size()));
  }
  file_ = std::move(file);
}

TFolderLock::~TFolderLock() {
  Release();
}

TFolderLock& TFolderLock::operator=(TFolderLock&& other) noexcept {
  if (this != &other) {
    Release();
    file_ = std::move(other.file_);
    previousHolderDied_ = other.previousHolderDied_;
  }
  return *this;
}

void TFolderLock::Release() {
  if (!file_.Valid())
    return;
  // Emptied before the lock is let go: afterwards the record may already be the next
  // holder's.
  [[maybe_unused]] const int cut = ::ftruncate(file_.Get(), 0);
  file_ = TUniqueFd(-1);
}

bool TFolderLock::RecordPresent(const std::string& folder) {
  return GetFileSize64(LockFileOf(folder)) > 0;
}

}  // namespace brindle
