// A small tmpfs mounted for one test, for the write failures a real disk gives: it fills up
// (ENOSPC) and can be made read-only (EROFS). Mounting needs root (CAP_SYS_ADMIN); a test
// skips with Failure() where it cannot mount.
#pragma once

#include <cstddef>
#include <string>

namespace brindle::test {

class TTmpfsMount {
 public:
  // Mounts a tmpfs of `bytes` on the existing folder `folder` (a path ending in "/" or not).
  TTmpfsMount(std::string folder, size_t bytes);
  // Unmounts it (lazily, so that a file still open does not keep it).
  ~TTmpfsMount();
  TTmpfsMount(const TTmpfsMount&) = delete;
  TTmpfsMount& operator=(const TTmpfsMount&) = delete;

  bool Mounted() const { return failure_.empty(); }
  // Why it could not be mounted; empty when it was.
  const std::string& Failure() const { return failure_; }

  // Makes it read-only, or writable again; false when the remount fails.
  bool SetReadOnly(bool readOnly);
  // Writes a file "filler" until the file system is full; Free removes it.
  void Fill();
  void Free();

 private:
  std::string folder_;
  std::string failure_;
};

}  // namespace brindle::test
