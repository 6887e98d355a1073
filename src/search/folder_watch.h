// Notices changes to the files of one folder (Linux inotify) so that the search index need
// not compare every post's stamp before each search. The owner waits for Fd() to become
// readable in its own event loop and then calls ReadChanges().
#pragma once

#include <string>
#include <vector>

#include "util/unique_fd.h"

namespace brindle {

struct TFolderChanges {
  std::vector<std::string> posts;  // "NAME" of every "NAME.txt" written, moved or deleted
  bool everything = false;         // events were lost, or the folder itself went: assume all
};

class TFolderWatch {
 public:
  // Watches `folder` (ending in "/"). Valid() is false when it cannot be watched.
  explicit TFolderWatch(const std::string& folder);

  bool Valid() const { return watch_ >= 0; }
  const std::string& Folder() const { return folder_; }
  // The descriptor that becomes readable when changes are waiting (non-blocking).
  int Fd() const { return fd_.Get(); }
  // The changes waiting now; nothing when there are none.
  TFolderChanges ReadChanges();

 private:
  std::string folder_;
  TUniqueFd fd_;
  int watch_ = -1;
};

}  // namespace brindle
