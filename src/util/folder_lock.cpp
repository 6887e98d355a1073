#include "util/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <thread>

#include "util/files.h"

namespace brindle {
namespace {

// The pause between two tries grows to this, so that a short hold is met quickly and a long
// one is not polled busily.
constexpr std::chrono::milliseconds kLongestPause{25};

}  // namespace

TFolderLock::TFolderLock(const std::string& folder, std::chrono::milliseconds patience)
    : folder_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (!folder_.Valid())
    throw EFileError("Cannot open the folder to lock it:", folder, errno);
  const auto deadline = std::chrono::steady_clock::now() + patience;
  std::chrono::milliseconds pause{1};
  while (::flock(folder_.Get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR)
      continue;
    if (errno != EWOULDBLOCK)
      throw EFileError("Cannot lock the folder:", folder, errno);
    if (std::chrono::steady_clock::now() >= deadline)
      throw EFolderBusy("The folder " + folder + " stays locked by another writer.");
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, kLongestPause);
  }
}

}  // namespace brindle
