// Who holds a lock file (folder_lock.h), as far as the system tells: the record its holder
// keeps in it, or else the kernel's table of locks (/proc/locks) and the holding process's
// status.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brindle {

struct TLockHolder {
  int64_t Pid = 0;
  int64_t Uid = -1;     // -1 when not known
  std::string Purpose;  // a short word such as "writing" or "parking"; empty when not known
  bool operator==(const TLockHolder&) const = default;
};

// The one line "PID UID PURPOSE" a holder keeps in its lock file, ending in LF. Characters
// of the purpose other than ASCII letters, digits, "-" and "_" are left out.
std::string LockRecord(const TLockHolder& holder);
// The holder a record names; nullopt for anything that is not exactly such a line (the file
// may hold anything another writer put there).
std::optional<TLockHolder> ParseLockRecord(std::string_view record);

// The process that holds the flock of the file (`device`, `inode`) according to `procLocks`,
// the text of /proc/locks; 0 when none is listed or the kernel could not tell the process.
int64_t FlockHolderIn(std::string_view procLocks, dev_t device, ino_t inode);

// The real user id of a running process (/proc/PID/status); -1 when it cannot be read.
int64_t ProcessUid(int64_t pid);
// Whether a process of that id runs now (as far as this process may see); one that ended and
// waits for its parent to reap it (a zombie) does not.
bool ProcessRuns(int64_t pid);
// The login name of a user id; its number when the user database does not know it.
std::string UserName(int64_t uid);

// The holder of the flock on the lock file open as `fd`, which another open file keeps now:
// the record it wrote when the kernel confirms that its process holds the lock (or, where the
// kernel's table cannot be read, when that process still runs); else the process the kernel
// names, with its user; nullopt when neither the process nor its user can be told.
std::optional<TLockHolder> FindLockHolder(int fd);

}  // namespace brindle
