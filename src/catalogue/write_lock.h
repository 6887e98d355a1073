// The one writer at a time of a knowledge base's list files: Index.txt of every folder group,
// the groups file, Setting.ini and the sharing lists.
//
// A change of a list file runs while a TWriteLock is held: it reads the file as it is now
// (another program may have changed it), applies its own change and writes the result.
// Readers never need the lock: every list file is replaced whole (atomic_file.h). Functions
// that change a list take `const TWriteLock&` to show that their caller holds it.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "util/folder_lock.h"

namespace brindle {

class TFrontEnd;

// The knowledge base stays busy: another program, or another operation of this one that
// processes pending events, holds the write lock. The text says so in the user's language.
class EKnowledgeBaseBusy : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TWriteLock;

// What a holder of the lock is doing, as its record in the lock file says (folder_lock.h):
// a waiter that gives up tells the user.
inline constexpr std::string_view kWritingPurpose = "writing";
inline constexpr std::string_view kParkingPurpose = "parking";

// The write lock of one knowledge base folder (its groups file's folder), held by at most
// one operation of one process at a time.
class TWriteLocks {
 public:
  // How long a writer waits for another one before it gives up.
  static constexpr std::chrono::milliseconds kPatience{5000};

  // Takes the lock of `folder` (ending in "/" or not) for `purpose`. Throws
  // EKnowledgeBaseBusy when this process already holds it (an operation that processes
  // pending events is still running) or another process keeps it past `patience` (the text
  // names that process and its user when the system tells them); EFileError when the lock
  // file cannot be opened.
  TWriteLock Acquire(const std::string& folder, const TFrontEnd& frontEnd,
                     std::chrono::milliseconds patience,
                     std::string_view purpose = kWritingPurpose);
  // Whether an operation of this process holds the lock now.
  bool Held() const { return held_; }

 private:
  friend class TWriteLock;
  bool held_ = false;
};

// Holds the lock from Acquire until it is destroyed. Movable, not copyable.
class TWriteLock {
 public:
  TWriteLock(TWriteLock&& other) noexcept;
  TWriteLock& operator=(TWriteLock&&) = delete;
  TWriteLock(const TWriteLock&) = delete;
  ~TWriteLock();

  // Whether the holder before this one ended while it held the lock (TFolderLock): a change
  // it was making may be unfinished.
  bool PreviousHolderDied() const { return lock_->PreviousHolderDied(); }

 private:
  friend class TWriteLocks;
  TWriteLock(TWriteLocks& owner, TFolderLock lock);

  TWriteLocks* owner_;
  std::optional<TFolderLock> lock_;
};

// Takes the write lock for the code that is given no knowledge base (TKnowledgeBase's
// LockForWriting, as a function).
using TLockForWriting = std::function<TWriteLock()>;

}  // namespace brindle
