// What a file looked like when it was last read or written: enough to tell, by one stat,
// that another program has changed, replaced or removed it since.
#pragma once

#include <cstdint>
#include <string>

#include "util/unique_fd.h"

namespace brindle {

struct TFileStamp {
  bool Exists = false;
  int64_t Device = 0;
  int64_t Inode = 0;
  int64_t Size = 0;
  int64_t MtimeNs = 0;
  int64_t CtimeNs = 0;
  bool operator==(const TFileStamp&) const = default;
};

// The stamp of `path` now (links followed); Exists false when there is no such file.
TFileStamp FileStampOf(const std::string& path);

// The stamp of a file kept open: while it is kept, the file's inode cannot be given to a new
// file (the times of two quick writes can be equal, and a freed inode number is soon used
// again), so a path whose stamp equals it still holds that file, unchanged.
class TPinnedStamp {
 public:
  TPinnedStamp() = default;
  // Pins the file at `path` as it is now; a missing file pins nothing.
  explicit TPinnedStamp(const std::string& path);

  // Whether `path` still holds the pinned file, unchanged (also: still no file).
  bool Matches(const std::string& path) const { return FileStampOf(path) == stamp_; }

 private:
  TUniqueFd file_{-1};
  TFileStamp stamp_;
};

}  // namespace brindle
