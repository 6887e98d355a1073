// An exclusive lock between processes on a folder: the kernel's advisory lock (flock) on the
// folder itself, so that no lock file is ever left behind, and a holder that ends, even by a
// kill, frees it at once.
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>

#include "util/unique_fd.h"

namespace brindle {

// The lock stayed held by another holder for the whole patience.
class EFolderBusy : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TFolderLock {
 public:
  // Locks `folder`, waiting up to `patience` for another holder (another process, or another
  // open TFolderLock of this one) to let go. Throws EFolderBusy when it does not, and
  // EFileError naming the folder when the folder cannot be opened.
  TFolderLock(const std::string& folder, std::chrono::milliseconds patience);
  // Unlocks (closing the folder frees the lock).
  ~TFolderLock() = default;
  TFolderLock(TFolderLock&&) noexcept = default;
  TFolderLock& operator=(TFolderLock&&) noexcept = default;

 private:
  TUniqueFd folder_;
};

}  // namespace brindle
