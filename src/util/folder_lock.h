// An exclusive lock between processes on a folder: the kernel's advisory lock (flock) on the
// lock file ".brindle-lock" inside it. Only those who may write the folder may open that
// file, so a user who may only read the folder cannot keep its writers out; a holder that
// ends, even by a kill, frees the lock at once. The file stays when it is let go.
//
// While it holds the lock, the holder keeps the line "PID UID PURPOSE" in the file
// (lock_holder.h) and empties it when it lets go: a record found by the next holder tells
// that the last one ended while it held the lock, and a waiter that gives up tells who
// keeps it.
#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "util/lock_holder.h"
#include "util/unique_fd.h"

namespace brindle {

// The lock stayed held by another holder for the whole patience. Holder() is that holder
// when the system could tell it.
class EFolderBusy : public std::runtime_error {
 public:
  EFolderBusy(const std::string& message, std::optional<TLockHolder> holder)
      : std::runtime_error(message), holder_(std::move(holder)) {}
  const std::optional<TLockHolder>& Holder() const { return holder_; }

 private:
  std::optional<TLockHolder> holder_;
};

class TFolderLock {
 public:
  // The lock file's name inside the folder.
  static constexpr std::string_view kLockFileName = ".brindle-lock";

  // Locks `folder` (ending in "/" or not) for `purpose` (a short word such as "writing"),
  // waiting up to `patience` for another holder (another process, or another open
  // TFolderLock of this one) to let go. A missing lock file is made, writable by those who
  // may write the folder. Throws EFolderBusy when the holder does not let go, EFileError
  // naming the lock file when it cannot be opened or is not a regular file.
  TFolderLock(const std::string& folder, std::chrono::milliseconds patience,
              std::string_view purpose);
  // Empties the record and unlocks.
  ~TFolderLock();
  TFolderLock(TFolderLock&&) noexcept = default;
  TFolderLock& operator=(TFolderLock&&) noexcept;

  // Whether the lock file of `folder` holds a record now: a holder holds the lock, or the last
  // one ended while it held it. Takes no lock and changes nothing.
  static bool RecordPresent(const std::string& folder);

  // Whether the holder before this one ended while it held the lock (it was killed, or its
  // system stopped): the record it kept was still in the file. A record that could not be
  // written (a full disk) tells nothing, so such a holder's end goes unnoticed.
  bool PreviousHolderDied() const { return previousHolderDied_; }

 private:
  void Release();

  TUniqueFd file_{-1};
  bool previousHolderDied_ = false;
};

}  // namespace brindle
